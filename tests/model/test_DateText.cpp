/*
 * Pins down the conversion between calendar dates, day numbers and date text. EncodeDate and
 * DecodeDate are checked first, since the later tests use them to build and compare expected
 * values. TDateText is then given a format, a separator and a fixed clock, so that the results
 * which depend on today, namely the two-digit year window and the year of a text without one, do
 * not change with the real date. The last part covers storing a format as text and the years
 * outside the window.
 */
#include "DateText.h"
#include "Errors.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TClock FixedClock(int year, unsigned month, unsigned day)
{
    // The fraction makes the clock read 14:24, so a result that should be a whole day fails if the
    // time of day leaks into it. Adding it is right only from day 0 on, which holds for the dates
    // used here.
    const TDateTime now = EncodeDate(year, month, day) + 0.6;
    return [now] { return now; };
}

struct Ymd {
    int year;
    unsigned month, day;
};

Ymd Decoded(TDateTime value)
{
    // The fields start at zero, the same value the tests expect for a day number outside the
    // calendar.
    Ymd date {};
    DecodeDate(value, date.year, date.month, date.day);
    return date;
}

bool operator==(const Ymd& a, const Ymd& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// GoogleTest uses this to print a date in a failure message; without it the raw bytes would be
// shown.
std::ostream& operator<<(std::ostream& out, const Ymd& d)
{
    return out << d.year << '-' << d.month << '-' << d.day;
}

} // namespace

TEST(DateValues, CountDaysFromTheEndOf1899)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(1970, 1, 1), 25569);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1);
    EXPECT_EQ(EncodeDate(2004, 2, 29), 38046);
    // Impossible dates must throw rather than roll over, for instance into 1 March 2003.
    EXPECT_THROW(EncodeDate(2003, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2003, 13, 1), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);

    // The whole part is the day and the fraction the time of day, on both sides of day 0.
    EXPECT_EQ(Decoded(36526.99), (Ymd { 2000, 1, 1 }));
    EXPECT_EQ(Decoded(0.5), (Ymd { 1899, 12, 30 }));
    // The day comes from cutting the fraction off towards zero, so -0.5 is still day 0, the same
    // day as 0.5. Rounding down would give day -1, which is 29 December.
    EXPECT_EQ(Decoded(-0.5), (Ymd { 1899, 12, 30 }));
    EXPECT_EQ(Decoded(-1.25), (Ymd { 1899, 12, 29 }));
    EXPECT_EQ(Decoded(-693593), (Ymd { 1, 1, 1 }));
    EXPECT_EQ(Decoded(2958465.5), (Ymd { 9999, 12, 31 }));
    // Day 2958465 is the last day of year 9999; one more leaves the range and decodes to all
    // zeros, as NaN does.
    EXPECT_EQ(Decoded(2958466), (Ymd { 0, 0, 0 }));
    EXPECT_EQ(Decoded(std::nan("")), (Ymd { 0, 0, 0 }));
}

struct FormatCase {
    const char* format;
    char separator;
    Ymd date;
    const char* text;
};

// Written text reads back to the same day, in every format the locales give.
TEST(DateText, WritesTheShortFormatAndReadsItBack)
{
    // The slash in a format stands for the separator, so "dd/mm/yy" with a dot writes "04.03.03".
    // Other characters, such as the spaces in "yyyy/ mm/ dd/", are written as they are.
    const FormatCase cases[] = {
        { "m/d/yy", '/', { 2003, 3, 14 }, "3/14/03" },
        { "m/d/yy", '/', { 2026, 12, 16 }, "12/16/26" },
        { "dd/mm/yy", '.', { 2003, 3, 4 }, "04.03.03" },
        { "dd/mm/yyyy", '.', { 2003, 3, 4 }, "04.03.2003" },
        { "yyyy/mm/dd", '/', { 2003, 3, 4 }, "2003/03/04" },
        { "yyyy/ mm/ dd/", '.', { 2026, 12, 16 }, "2026. 12. 16." },
        { "yyyy/ m/ d/", '.', { 2026, 1, 6 }, "2026. 1. 6." },
        { "d/m/yyyy", '-', { 1999, 7, 9 }, "9-7-1999" },
        { "yyyy/mm/dd", '-', { 987, 1, 2 }, "0987-01-02" },
    };
    for (const FormatCase& c : cases) {
        const TDateText dates({ c.format, c.separator }, FixedClock(2026, 12, 16));
        // Year 987 is the one row before day 0. Adding there would land on the wrong day: -5 +
        // 0.75 is -4.25, which cuts to -4.
        const TDateTime day = EncodeDate(c.date.year, c.date.month, c.date.day);
        // 18:00 on that day; before day 0 the time of day counts away from zero.
        const TDateTime evening = day >= 0 ? day + 0.75 : day - 0.75;
        EXPECT_EQ(dates.Format(evening), c.text) << c.format;
        EXPECT_EQ(dates.Parse(c.text), day) << c.format;
    }
}

struct ParseCase {
    const char* format;
    char separator;
    const char* text;
    Ymd date; // year 0: not a valid date
};

// The number of digits decides how a year is read, not its value: "52" goes through the window to
// 2052, while "152" and "052" are taken as the years 152 and 52. With only two numbers, the year
// is the clock's and the format still gives the order of month and day. The rows with 257 would
// pass as 1 if a number were cut to one byte.
TEST(DateText, ReadsByTheOrderOfTheFormatWithTheYearWindow)
{
    // Today is 15 June 2003: two-digit years fall in 1953..2052.
    const ParseCase cases[] = {
        { "m/d/yy", '/', "3/14/03", { 2003, 3, 14 } },
        { "m/d/yy", '/', "  3 / 14 /03  ", { 2003, 3, 14 } },
        { "m/d/yy", '/', "3/14/03/", { 2003, 3, 14 } },
        { "m/d/yy", '/', "3/14/03 / ", { 2003, 3, 14 } },
        { "m/d/yy", '/', "03/014/2003", { 2003, 3, 14 } },
        { "m/d/yy", '/', "3/14", { 2003, 3, 14 } },
        { "m/d/yy", '/', "3/14/", { 2003, 3, 14 } },
        { "m/d/yy", '/', "1/1/52", { 2052, 1, 1 } },
        { "m/d/yy", '/', "1/1/53", { 1953, 1, 1 } },
        { "m/d/yy", '/', "1/1/5", { 2005, 1, 1 } },
        { "m/d/yy", '/', "1/1/1952", { 1952, 1, 1 } },
        { "m/d/yy", '/', "1/1/152", { 152, 1, 1 } },
        { "m/d/yy", '/', "1/1/052", { 52, 1, 1 } },
        { "m/d/yy", '/', "2/29/04", { 2004, 2, 29 } },
        { "dd/mm/yyyy", '.', "14.3.2003", { 2003, 3, 14 } },
        { "dd/mm/yyyy", '.', "14.3", { 2003, 3, 14 } },
        { "dd/mm/yyyy", '.', "14.3.", { 2003, 3, 14 } },
        { "yyyy/mm/dd", '/', "2003/3/14", { 2003, 3, 14 } },
        { "yyyy/mm/dd", '/', "3/14", { 2003, 3, 14 } },
        { "yyyy/mm/dd", '/', "60/3/14", { 1960, 3, 14 } },
        { "yyyy/ mm/ dd/", '.', "2026. 12. 16.", { 2026, 12, 16 } },
        { "yyyy/ mm/ dd/", '.', "12. 16.", { 2003, 12, 16 } },
        // Not valid dates.
        { "m/d/yy", '/', "", {} },
        { "m/d/yy", '/', "   ", {} },
        { "m/d/yy", '/', "3", {} },
        { "m/d/yy", '/', "3/", {} },
        { "m/d/yy", '/', "/3/14", {} },
        { "m/d/yy", '/', "3//14", {} },
        { "m/d/yy", '/', "3/14/03//", {} },
        { "m/d/yy", '/', "3/14/03/1", {} },
        { "m/d/yy", '/', "3/14/03x", {} },
        { "m/d/yy", '/', "3-14-03", {} },
        { "m/d/yy", '/', "\t3/14/03", {} },
        { "m/d/yy", '/', "3/14/12003", {} },
        { "m/d/yy", '/', "13/1/03", {} },
        { "m/d/yy", '/', "2/30/03", {} },
        { "m/d/yy", '/', "2/29/03", {} },
        { "m/d/yy", '/', "0/1/03", {} },
        { "m/d/yy", '/', "257/1/03", {} },
        { "m/d/yy", '/', "1/257/03", {} },
        { "m/d/yy", '/', "1/1/0000", {} },
        { "m/d/yy", '/', "14/3/03", {} },
        { "dd/mm/yyyy", '.', "3/14/03", {} },
    };
    for (const ParseCase& c : cases) {
        const TDateText dates({ c.format, c.separator }, FixedClock(2003, 6, 15));
        // Year 0 can serve as the mark for a refused text because EncodeDate accepts no such year.
        if (c.date.year == 0) {
            EXPECT_THROW(dates.Parse(c.text), EConvertError) << c.format << " [" << c.text << ']';
            continue;
        }
        // An exception is caught per row, so that one unreadable text is reported with its format
        // and the remaining rows still run.
        try {
            EXPECT_EQ(Decoded(dates.Parse(c.text)), c.date) << c.format << " [" << c.text << ']';
        } catch (const EConvertError& e) {
            ADD_FAILURE() << c.format << " [" << c.text << "]: " << e.what();
        }
    }
}

TEST(DateText, TheWindowAndTheTwoNumberYearFollowTheClock)
{
    const TDateText dates({}, FixedClock(2026, 12, 16));
    // The window starts 50 years before the clock's year and spans 100 years: 2026 gives 1976 to
    // 2075, so 76 and 75 lie at its two ends.
    EXPECT_EQ(Decoded(dates.Parse("1/2/76")), (Ymd { 1976, 1, 2 }));
    EXPECT_EQ(Decoded(dates.Parse("1/2/75")), (Ymd { 2075, 1, 2 }));
    EXPECT_EQ(Decoded(dates.Parse("1/2")), (Ymd { 2026, 1, 2 }));
    EXPECT_EQ(dates.Format(dates.Now()), "12/16/26");
}

TEST(DateText, NamesTheTextInTheError)
{
    const TDateText dates({}, FixedClock(2003, 6, 15));
    for (const std::string text : { "2/30/03", "", " 1/2/3/4 " }) {
        try {
            dates.Parse(text);
            ADD_FAILURE() << text;
        } catch (const EConvertError& e) {
            // The text is quoted exactly as passed, with its outer spaces, and an empty text shows
            // as two quotes.
            EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid date");
        }
    }
}

// The settings keep a format as one text, its separator in place; it reads back as the same
// format, and a text that is no format the dates read back in is refused.
TEST(DateFormatText, KeepsAFormatAsOneTextAndReadsItBack)
{
    const TDateFormat formats[] = { { "m/d/yy", '/' }, { "dd/mm/yy", '.' }, { "yyyy/ mm/ dd/", '.' },
        { "yyyy/mm/dd", '-' }, { "d/m/yyyy", '/' } };
    for (const TDateFormat& format : formats) {
        const std::string text = DateFormatText(format);
        SCOPED_TRACE(text);
        TDateFormat read;
        // An assertion that stops the test is used because the fields of read mean nothing when
        // the call returns false.
        ASSERT_TRUE(DateFormatFromText(text, read));
        EXPECT_EQ(read.ShortDateFormat, format.ShortDateFormat);
        EXPECT_EQ(read.DateSeparator, format.DateSeparator);
    }
    // Each slash is replaced by the separator, so reading back has to recover the separator from
    // the text.
    EXPECT_EQ(DateFormatText({ "dd/mm/yy", '.' }), "dd.mm.yy");
    // The refused texts include a missing year, a three-letter year, two different separators,
    // quoted words, doubled separators and no separator at all.
    for (const char* text :
        { "", "m/d", "mm/dd/yyy", "d.m/yy", "d 'de' mm yy", "dd..mm..yy", "ddmmyy", "x" }) {
        TDateFormat read;
        EXPECT_FALSE(DateFormatFromText(text, read)) << text;
    }
}

// Years the two-digit window does not reach are written with four digits, and a four-digit year
// reads as written, in every format.
TEST(DateText, YearsOutsideTheTwoDigitWindowAreWrittenInFull)
{
    struct TCase {
        int Year;
        const char* American; // m/d/yy in 2026: the window is 1976 to 2075
        const char* German; // dd.mm.yy
    };
    // The rows step over both ends of the window: written as "75", 1975 would read back as 2075,
    // so it needs four digits, while 1976 does not.
    const TCase cases[] = {
        { 1900, "12/16/1900", "16.12.1900" },
        { 1975, "12/16/1975", "16.12.1975" },
        { 1976, "12/16/76", "16.12.76" },
        { 2075, "12/16/75", "16.12.75" },
        { 2076, "12/16/2076", "16.12.2076" },
        { 2080, "12/16/2080", "16.12.2080" },
        { 2199, "12/16/2199", "16.12.2199" },
    };
    const TDateText american({ "m/d/yy", '/' }, FixedClock(2026, 12, 16));
    const TDateText german({ "dd/mm/yy", '.' }, FixedClock(2026, 12, 16));
    const TDateText iso({ "yyyy/mm/dd", '-' }, FixedClock(2026, 12, 16));
    for (const TCase& c : cases) {
        const TDateTime day = EncodeDate(c.Year, 12, 16);
        EXPECT_EQ(american.Format(day + 0.5), c.American);
        EXPECT_EQ(german.Format(day), c.German);
        EXPECT_EQ(american.Parse(c.American), day) << c.American;
        EXPECT_EQ(german.Parse(c.German), day) << c.German;
        // This format has four-digit years throughout, so the round trip is checked without an
        // expected text.
        EXPECT_EQ(iso.Parse(iso.Format(day)), day) << iso.Format(day);
    }
}
