#include "SystemLocale.h"

#include <gtest/gtest.h>

namespace {

struct PatternCase {
    const char* locale;
    QString pattern;
    std::string format; // empty: the default
    char separator;
};

} // namespace

TEST(DateFormatFromQtPattern, TranslatesNumericPatternsAndFallsBackOtherwise)
{
    const PatternCase cases[] = {
        { "en_US", "M/d/yy", "m/d/yy", '/' },
        { "de_DE", "dd.MM.yy", "dd/mm/yy", '.' },
        { "ja_JP", "yyyy/MM/dd", "yyyy/mm/dd", '/' },
        { "hu_HU", "yyyy. MM. dd.", "yyyy/ mm/ dd/", '.' },
        { "sv_SE", "yyyy-MM-dd", "yyyy/mm/dd", '-' },
        { "ko_KR", "yy. M. d.", "yy/ m/ d/", '.' },
        { "C", "d MMM yyyy", "", 0 },
        { "bg_BG", "d.MM.yy '\u0433'.", "", 0 },
        { "ar_EG", "d\u200F/M\u200F/yyyy", "", 0 },
        { "long", "dddd, d MMMM yyyy", "", 0 },
        { "no separator", "yyyyMMdd", "", 0 },
        { "two separators", "dd.MM/yy", "", 0 },
        { "doubled separator", "dd..MM..yy", "", 0 },
        { "no year", "dd.MM.", "", 0 },
        { "empty", "", "", 0 },
    };
    for (const PatternCase& c : cases) {
        const TDateFormat format = DateFormatFromQtPattern(c.pattern);
        if (c.format.empty()) {
            EXPECT_EQ(format.ShortDateFormat, "m/d/yy") << c.locale;
            EXPECT_EQ(format.DateSeparator, '/') << c.locale;
        } else {
            EXPECT_EQ(format.ShortDateFormat, c.format) << c.locale;
            EXPECT_EQ(format.DateSeparator, c.separator) << c.locale;
        }
    }
}

TEST(DateFormatFromQtPattern, HungarianDatesReadBackAsWritten)
{
    const TDateTime day = EncodeDate(2026, 12, 16);
    const TDateText dates(DateFormatFromQtPattern("yyyy. MM. dd."), [day] { return day; });
    EXPECT_EQ(dates.Format(day + 0.25), "2026. 12. 16.");
    EXPECT_EQ(dates.Parse("2026. 12. 16."), day);
}
