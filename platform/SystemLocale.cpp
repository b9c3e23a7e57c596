#include "SystemLocale.h"

#include <QLocale>

namespace {

// Marks that only set the direction of the text around them: left-to-right, right-to-left and
// the Arabic letter mark.
bool IsDirectionMark(QChar c)
{
    return c == u'\u200E' || c == u'\u200F' || c == u'\u061C';
}

bool IsPatternLetter(QChar c)
{
    return c == u'd' || c == u'M' || c == u'y';
}

} // namespace

TDateFormat DateFormatFromQtPattern(const QString& pattern)
{
    QString numeric;
    for (const QChar c : pattern)
        if (!IsDirectionMark(c))
            numeric += c;
    // What follows the last number is a suffix; one holding quoted text is a word, not a date part.
    qsizetype last = numeric.size();
    while (last > 0 && !IsPatternLetter(numeric[last - 1]))
        --last;
    if (numeric.indexOf(u'\'', last) >= 0)
        numeric.truncate(last);

    std::string text;
    for (const QChar c : numeric) {
        if (c == u'M')
            text += 'm';
        else if (c == u'd' || c == u'y' || (c.unicode() < 127 && !c.isLetter()))
            text += static_cast<char>(c.unicode());
        else
            return TDateFormat(); // a letter Qt reads otherwise (m is the minute), or beyond ASCII
    }
    TDateFormat format;
    if (!DateFormatFromText(text, format))
        return TDateFormat();
    return format;
}

TDateFormat DateFormatForLocale(const QString& localeName)
{
    // The C and POSIX locales (C.UTF-8 too) have no short date format of their own.
    if (localeName.isEmpty() || localeName == QLatin1String("C") || localeName == QLatin1String("POSIX")
        || localeName.startsWith(QLatin1String("C.")))
        return TDateFormat();
    return DateFormatFromQtPattern(QLocale(localeName).dateFormat(QLocale::ShortFormat));
}

TDateFormat SystemDateFormat()
{
    for (const char* variable : { "LC_ALL", "LC_TIME", "LANG" }) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return DateFormatForLocale(name);
    }
    return TDateFormat();
}
