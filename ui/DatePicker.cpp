#include "DatePicker.h"

#include "DateTimeParts.h"
#include "Errors.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTimer>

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
    // Each digit typed would otherwise be a date of its own ("1" of "12/20/26" is January),
    // shown and spoken on the way to the one meant.
    setKeyboardTracking(false);
    FTypingEnd = new QTimer(this);
    FTypingEnd->setSingleShot(true);
    FTypingEnd->setInterval(kTypingEndMs);
    connect(FTypingEnd, &QTimer::timeout, this, [this] { TakeTyped(); });
    // The calendar is named by its month, its year and the day chosen in it, which a screen
    // reader says as the calendar takes the focus (else only "table"), and again as they change.
    // Named only while it is open: a closed calendar follows the field's date, and a name
    // changed there would be news of something out of sight.
    QCalendarWidget* calendar = calendarWidget();
    connect(calendar, &QCalendarWidget::currentPageChanged, this, [this] { NameCalendar(); });
    connect(calendar, &QCalendarWidget::selectionChanged, this, [this] { NameCalendar(); });
    FCalendarPopup = calendar->window();
    FCalendarPopup->installEventFilter(this);
    connect(this, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        FValue = CombineDateTime(FromQDate(date), TimeOf(FValue));
        TellValue();
        // Told as a new value each time: a screen reader passes over a value change whose
        // value is the one it had, and a date field's value was always none. A typed date is
        // said whole by the window instead, once: the value alone would be said as well.
        if (!FTaking) {
            QAccessibleValueChangeEvent value(this, property("value"));
            QAccessible::updateAccessibility(&value);
        }
        if (OnChange)
            OnChange();
    });
}

bool TDatePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FCalendarPopup)
        return QDateEdit::eventFilter(watched, event);
    // Closed, the calendar still follows each date the field takes, and its table of days would
    // tell a screen reader that a day out of sight took the focus, before the result the user
    // waits for. Its table hears nothing while it is closed, and catches up as it opens.
    auto* days = calendarWidget()->findChild<QAbstractItemView*>();
    if (days != nullptr && days->model() != nullptr && days->selectionModel() != nullptr) {
        if (event->type() == QEvent::Hide) {
            days->model()->blockSignals(true);
            days->selectionModel()->blockSignals(true);
        } else if (event->type() == QEvent::Show && days->model()->signalsBlocked()) {
            days->model()->blockSignals(false);
            days->selectionModel()->blockSignals(false);
            emit days->model()->layoutChanged();
            days->setCurrentIndex(days->selectionModel()->currentIndex());
        }
    }
    if (event->type() == QEvent::Show)
        NameCalendar();
    return QDateEdit::eventFilter(watched, event);
}

void TDatePicker::NameCalendar()
{
    QCalendarWidget* calendar = calendarWidget();
    if (!calendar->isVisible())
        return;
    const QString name = QStringLiteral("Calendar, %1 %2, chosen %3")
                             .arg(locale().standaloneMonthName(calendar->monthShown()))
                             .arg(calendar->yearShown())
                             .arg(locale().toString(calendar->selectedDate(), displayFormat()));
    calendar->setAccessibleName(name);
    // The table of days is what takes the focus.
    for (QAbstractItemView* days : calendar->findChildren<QAbstractItemView*>())
        days->setAccessibleName(name);
}

void TDatePicker::TakeTyped()
{
    FTypingEnd->stop();
    const QScopedValueRollback taking(FTaking, true);
    interpretText();
}

void TDatePicker::SetDateTime(TDateTime value)
{
    const QDate date = ToQDate(value);
    if (!date.isValid() || date < minimumDate() || date > maximumDate())
        throw Exception("Date out of range");
    const QSignalBlocker noChangeEvent(this);
    FTypingEnd->stop(); // what was typed is set aside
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
    // Tab and Shift+Tab come here from the widget's key handling; the date field's own keys
    // that step between its parts (a separator, Ctrl+Left, Ctrl+Right) from its key press.
    if (!FStepsParts)
        return QWidget::focusNextPrevChild(next); // NOLINT(bugprone-parent-virtual-call)
    const int part = currentSectionIndex() + (next ? 1 : -1);
    if (part < 0 || part >= sectionCount())
        return true; // past the first or last part: the focus stays in the field
    return QDateEdit::focusNextPrevChild(next);
}

void TDatePicker::focusInEvent(QFocusEvent* event)
{
    FTypedInPart = false;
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
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter) {
        // Ends the typing; with nothing typed it changes nothing (the base would tell the
        // same date again). Left to the window, as the base leaves it.
        if (FTypingEnd->isActive())
            TakeTyped();
        event->ignore();
        return;
    }
    const QString text = event->text();
    const bool plain = (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
    const bool typed = plain && text.size() == 1 && text.at(0).isPrint();
    if (typed && !text.at(0).isLetterOrNumber()) {
        // A separator, whichever the format's is: on to the next part once something was
        // typed into this one; one or more right after a part that was complete, or doubled
        // ("d. m."), pass over.
        if (FTypedInPart)
            SelectNextPart();
        FTypedInPart = false;
        FTypingEnd->start();
        event->accept();
        return;
    }
    const int part = currentSectionIndex();
    {
        const QScopedValueRollback steps(FStepsParts, true);
        QDateEdit::keyPressEvent(event);
    }
    if (typed && text.at(0).isDigit()) {
        // A part that filled itself up moved the caret on: the next part has nothing typed yet.
        FTypedInPart = currentSectionIndex() == part;
        FTypingEnd->start();
    } else if (event->key() != Qt::Key_Backspace && event->key() != Qt::Key_Delete) {
        FTypedInPart = false;
    }
}

void TDatePicker::SelectNextPart()
{
    // The parts are digits, the separators none (the format has d, m and y, and separators that
    // are not digits). Selected as a whole, the next part takes the digits typed next. Moving the
    // caret there instead would have Qt take the date as it stands, half typed.
    QLineEdit& edit = *lineEdit();
    const QString text = edit.text();
    qsizetype at = edit.hasSelectedText() ? edit.selectionStart() : edit.cursorPosition();
    while (at < text.size() && text.at(at).isDigit())
        ++at; // past this part
    while (at < text.size() && !text.at(at).isDigit())
        ++at; // past the separator
    qsizetype end = at;
    while (end < text.size() && text.at(end).isDigit())
        ++end;
    if (end > at)
        edit.setSelection(static_cast<int>(at), static_cast<int>(end - at));
}

void TDatePicker::focusOutEvent(QFocusEvent* event)
{
    // Leaving the field takes what was typed (the base does), as a date the next control's
    // name is spoken over.
    FTypingEnd->stop();
    FTypedInPart = false;
    QDateEdit::focusOutEvent(event);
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
