#include "SystemLocale.h"

#include <QLocale>
#include <algorithm>
#include <map>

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

const std::vector<TDateFormat>& KnownDateFormats()
{
    static const std::vector<TDateFormat> formats = [] {
        std::map<std::string, std::pair<int, TDateFormat>> used;
        for (const QLocale& locale :
            QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
            const TDateFormat format = DateFormatFromQtPattern(locale.dateFormat(QLocale::ShortFormat));
            auto& entry = used.try_emplace(DateFormatText(format), 0, format).first->second;
            ++entry.first;
        }
        std::vector<std::pair<int, TDateFormat>> byUse;
        for (const auto& [text, entry] : used)
            byUse.push_back(entry);
        std::stable_sort(
            byUse.begin(), byUse.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        // The ISO form, then the program's own default, which lists without a locale are in.
        std::vector<TDateFormat> all { { "yyyy/mm/dd", '-' }, TDateFormat() };
        for (const auto& entry : byUse)
            if (DateFormatText(entry.second) != DateFormatText(TDateFormat()))
                all.push_back(entry.second);
        return all;
    }();
    return formats;
}
