#include "SystemLocale.h"

#include <QLocale>

TDateFormat DateFormatFromQtPattern(const QString& pattern)
{
    TDateFormat format;
    format.ShortDateFormat.clear();
    char separator = 0;
    int days = 0, months = 0, years = 0;
    for (qsizetype at = 0; at < pattern.size();) {
        const QChar c = pattern[at];
        qsizetype run = 1;
        while (at + run < pattern.size() && pattern[at + run] == c)
            ++run;
        const char letter = c.toLatin1();
        if (c == u'd' && run <= 2) {
            format.ShortDateFormat.append(static_cast<size_t>(run), 'd');
            ++days;
        } else if (c == u'M' && run <= 2) {
            format.ShortDateFormat.append(static_cast<size_t>(run), 'm');
            ++months;
        } else if (c == u'y' && (run == 2 || run == 4)) {
            format.ShortDateFormat.append(static_cast<size_t>(run), 'y');
            ++years;
        } else if (c == u' ') {
            format.ShortDateFormat.append(static_cast<size_t>(run), ' ');
        } else if (c.unicode() > 32 && c.unicode() < 127 && !c.isLetterOrNumber() && c != u'\''
            && (separator == 0 || separator == letter)) {
            separator = letter;
            format.ShortDateFormat.append(static_cast<size_t>(run), '/');
        } else {
            return TDateFormat();
        }
        at += run;
    }
    if (days != 1 || months != 1 || years != 1 || separator == 0)
        return TDateFormat();
    format.DateSeparator = separator;

    // Dates must read back as written: the list file depends on it.
    const TDateTime sampleDays[] = { EncodeDate(2026, 12, 16), EncodeDate(2003, 1, 2) };
    const TDateText dates(format, [&] { return sampleDays[0]; });
    for (const TDateTime day : sampleDays) {
        TDateTime read = 0;
        if (!dates.TryParse(dates.Format(day), 2026, read) || read != day)
            return TDateFormat();
    }
    return format;
}

TDateFormat SystemDateFormat()
{
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C)
        return TDateFormat();
    return DateFormatFromQtPattern(locale.dateFormat(QLocale::ShortFormat));
}
