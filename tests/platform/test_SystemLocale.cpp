#include "ScopedEnvironment.h"
#include "SystemLocale.h"

#include <algorithm>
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
        { "bg_BG", "d.MM.yy '\u0433'.", "d/mm/yy", '.' },
        { "ar_EG", "d\u200F/M\u200F/yyyy", "d/m/yyyy", '/' },
        { "left-to-right marks", "\u200Edd-MM-yyyy\u200E", "dd/mm/yyyy", '-' },
        { "quoted text inside", "d 'de' MM yyyy", "", 0 },
        { "minutes", "dd.mm.yy", "", 0 },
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

// The locale that writes times and dates decides the format: LC_ALL, else LC_TIME, else LANG, so a
// LANG of C (a minimal install) does not hide an LC_TIME. The C locales have no format of their
// own; day-first locales with a word or direction marks in their pattern keep their day-first order.
TEST(SystemDateFormat, FollowsTheLocaleOfDatesAndTimes)
{
    struct TCase {
        const char* All;
        const char* Time;
        const char* Lang;
        const char* Format; // as the settings keep it
    };
    const TCase cases[] = {
        { "", "", "", "m/d/yy" },
        { "", "", "C", "m/d/yy" },
        { "", "de_DE.UTF-8", "C", "dd.mm.yy" },
        { "", "de_DE.UTF-8", "C.UTF-8", "dd.mm.yy" },
        { "", "", "de_DE.UTF-8", "dd.mm.yy" },
        { "", "C.UTF-8", "de_DE.UTF-8", "m/d/yy" },
        { "POSIX", "de_DE.UTF-8", "de_DE.UTF-8", "m/d/yy" },
        { "en_GB.UTF-8", "de_DE.UTF-8", "C", "dd/mm/yyyy" },
        { "", "bg_BG.UTF-8", "C", "d.mm.yy" },
        { "", "ar_EG.UTF-8", "C", "d/m/yyyy" },
        { "", "en_US.UTF-8", "de_DE.UTF-8", "m/d/yy" },
    };
    const char* const names[] = { "LC_ALL", "LC_TIME", "LANG" };
    TScopedEnvironment environment;
    for (const TCase& c : cases) {
        const char* values[] = { c.All, c.Time, c.Lang };
        for (int i = 0; i < 3; ++i)
            *values[i] ? environment.Set(names[i], values[i]) : environment.Unset(names[i]);
        EXPECT_EQ(DateFormatText(SystemDateFormat()), c.Format)
            << "LC_ALL=" << c.All << " LC_TIME=" << c.Time << " LANG=" << c.Lang;
    }
}

// The formats the list file's reading tries for a list from elsewhere: the ISO form and the
// program's own default first, and those of the locales lists come from among the rest, as the
// table of the list file's tests has them.
TEST(KnownDateFormats, HoldTheFormatsOfOtherLocales)
{
    const std::vector<TDateFormat>& formats = KnownDateFormats();
    ASSERT_GE(formats.size(), 2u);
    EXPECT_EQ(DateFormatText(formats[0]), "yyyy-mm-dd");
    EXPECT_EQ(DateFormatText(formats[1]), "m/d/yy");
    const std::pair<const char*, const char*> locales[] = { { "C", "m/d/yy" }, { "en_US.UTF-8", "m/d/yy" },
        { "en_GB.UTF-8", "dd/mm/yyyy" }, { "de_DE.UTF-8", "dd.mm.yy" }, { "ja_JP.UTF-8", "yyyy/mm/dd" },
        { "fa_IR.UTF-8", "yyyy/m/d" }, { "bg_BG.UTF-8", "d.mm.yy" }, { "ar_EG.UTF-8", "d/m/yyyy" } };
    for (const auto& [locale, format] : locales) {
        EXPECT_EQ(DateFormatText(DateFormatForLocale(QString::fromLatin1(locale))), format) << locale;
        EXPECT_TRUE(std::any_of(formats.begin(), formats.end(), [&](const TDateFormat& known) {
            return DateFormatText(known) == format;
        })) << locale;
    }
}
