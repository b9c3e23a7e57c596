#include "DatePicker.h"

#include "DateTimeParts.h"
#include "Errors.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSpinBox>

namespace {
// Julian day of 30 December 1899, the day 0 of date-time values.
constexpr qint64 kDayZeroJulian = 2415019;

QString Quoted(const QString& literal)
{
    QString text = literal;
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}
} // namespace

TDatePicker::TDatePicker(const TDateFormat& format, QWidget* parent)
    : QDateEdit(parent)
{
    setDisplayFormat(QtDisplayFormat(format));
    setCalendarPopup(true);
    setMinimumDate(QDate(100, 1, 1));
    setMaximumDate(QDate(9999, 12, 31));
    connect(this, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        FValue = CombineDateTime(FromQDate(date), TimeOf(FValue));
        // Told as a new value each time: a screen reader passes over a value change whose
        // value is the one it had, and a date field's value was always none.
        TellValue();
        QAccessibleValueChangeEvent value(this, property("value"));
        QAccessible::updateAccessibility(&value);
        if (OnChange)
            OnChange();
    });
}

void TDatePicker::SetDateTime(TDateTime value)
{
    const QDate date = ToQDate(value);
    if (!date.isValid() || date < minimumDate() || date > maximumDate())
        throw Exception("Date out of range");
    const QSignalBlocker noChangeEvent(this);
    FValue = value;
    setDate(date);
    TellValue();
}

void TDatePicker::TellValue()
{
    // The value a screen reader reads of a spin box is its "value" property, here the day.
    setProperty("value", static_cast<double>(date().toJulianDay()));
}

bool TDatePicker::focusNextPrevChild(bool next)
{
    return QWidget::focusNextPrevChild(next); // NOLINT(bugprone-parent-virtual-call)
}

void TDatePicker::focusInEvent(QFocusEvent* event)
{
    // Reached by Shift+Tab, the field would start on its last part, the year, where Up changes
    // the year: it starts on its first part whichever way the focus came.
    if (event->reason() == Qt::BacktabFocusReason) {
        QFocusEvent forward(event->type(), Qt::TabFocusReason);
        QDateEdit::focusInEvent(&forward);
        return;
    }
    QDateEdit::focusInEvent(event);
}

void TDatePicker::keyPressEvent(QKeyEvent* event)
{
    const bool altDown = event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier;
    const bool f4 = event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier;
    if (altDown || f4) {
        OpenCalendar();
        event->accept();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void TDatePicker::OpenCalendar()
{
    // Qt opens the calendar only on a press on the field's arrow: that press, made here.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    const QPointF at = arrow.center();
    QMouseEvent press(
        QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    mousePressEvent(&press);
}

QString TDatePicker::QtDisplayFormat(const TDateFormat& format)
{
    const std::string& f = format.ShortDateFormat;
    QString qt;
    QString literal;
    const auto flushLiteral = [&] {
        if (!literal.isEmpty())
            qt += Quoted(literal);
        literal.clear();
    };
    for (size_t i = 0; i < f.size();) {
        const char c = static_cast<char>(f[i] | 0x20);
        if (c == 'd' || c == 'm' || c == 'y') {
            size_t run = 1;
            while (i + run < f.size() && static_cast<char>(f[i + run] | 0x20) == c)
                ++run;
            flushLiteral();
            if (c == 'y')
                qt += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            else
                qt += QString(run >= 2 ? 2 : 1, c == 'm' ? QLatin1Char('M') : QLatin1Char('d'));
            i += run;
            continue;
        }
        literal += f[i] == '/' ? QLatin1Char(format.DateSeparator) : QLatin1Char(f[i]);
        ++i;
    }
    flushLiteral();
    return qt;
}

QDate TDatePicker::ToQDate(TDateTime value)
{
    return QDate::fromJulianDay(kDayZeroJulian + static_cast<qint64>(DateOf(value)));
}

TDateTime TDatePicker::FromQDate(const QDate& date)
{
    return static_cast<TDateTime>(date.toJulianDay() - kDayZeroJulian);
}
