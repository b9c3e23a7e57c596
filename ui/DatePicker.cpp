#include "DatePicker.h"

#include "DateTimeParts.h"
#include "Errors.h"

#include <QSignalBlocker>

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
