/*
 * Checks the splitting of CSV records, a field counter that has to agree with it, and the text
 * helpers for replacing and for ASCII case. The table of records fixes the splitting rules
 * themselves. The random test then takes the splitter as its reference, so it shows only that the
 * two agree, and a changed rule needs a row in the table.
 */
#include "CSVFieldCounter.h"
#include "StrParser.h"

#include <gtest/gtest.h>
#include <random>

using Fields = std::vector<std::string>;

struct SplitCase {
    const char* name;
    std::string record;
    Fields fields;
};

// One row per way a field can start and end.
TEST(ParseCSVLine, SplitsRecordsIntoFields)
{
    // A quoted field ends at a quote followed by a comma, or at the record's end, so "a"b,c is the
    // one field a"b,c. A comma at the end adds no field, but a quote after it opens one: a, gives
    // one field and "a"," gives two.
    const SplitCase cases[] = {
        { "plain", "a,b", { "a", "b" } },
        { "quoted", "\"a\",\"b\"", { "a", "b" } },
        { "comma inside quotes", "\"a,b\",c", { "a,b", "c" } },
        { "trailing comma adds no field", "a,", { "a" } },
        { "leading comma", ",a", { "", "a" } },
        { "empty middle field", "a,,b", { "a", "", "b" } },
        { "lone comma", ",", { "" } },
        { "empty quoted", "\"\"", { "" } },
        { "lone quote", "\"", { "" } },
        { "quoted then comma", "\"a\",", { "a" } },
        { "doubled quotes kept", "\"a\"\"b\",c", { "a\"\"b", "c" } },
        { "unterminated", "\"unterminated", { "unterminated" } },
        { "blank before quote makes it plain", " \"a\"", { " \"a\"" } },
        { "blank after comma", "\"a\", \"b\"", { "a", " \"b\"" } },
        { "quoted ends only at quote comma", "\"a\"b,c", { "a\"b,c" } },
        { "opened last field", "\"a\",\"", { "a", "" } },
        { "empty record", "", {} },
        { "line break inside", "\"s\",\"d\",\"one\r\ntwo\",\"x\"", { "s", "d", "one\r\ntwo", "x" } },
        { "quotes inside", "\"s\",\"d\",\"say \"hi\"\",\"\"", { "s", "d", "say \"hi\"", "" } },
        { "bytes above 127", "\"\xE9t\xE9\",\xFF", { "\xE9t\xE9", "\xFF" } },
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(ParseCSVLine(c.record), c.fields) << c.name;
}

// A record that grows piece by piece (line breaks or not) must count exactly the fields the whole
// record splits into.
TEST(CSVFieldCounter, AgreesWithTheSplitterWhileARecordGrows)
{
    // The fixed seed gives the same records on each run, so a failure can be repeated.
    std::mt19937 random(20261216);
    // Quote and comma stand here twice, so four of six characters on average are ones that matter
    // to the splitter.
    const char alphabet[] = { '"', ',', 'a', ' ', '"', ',' };
    for (int record = 0; record < 3000; ++record) {
        TCSVFieldCounter counter;
        std::string text;
        const int pieces = 1 + static_cast<int>(random() % 6);
        for (int piece = 0; piece < pieces; ++piece) {
            if (piece > 0 && random() % 2)
                text += "\r\n";
            // A length of 0 is possible, so the counter also meets an empty record and a text that
            // has not grown.
            const int length = static_cast<int>(random() % 7);
            for (int i = 0; i < length; ++i)
                text += alphabet[random() % sizeof alphabet];
            // The counter gets the whole text so far, not just the new piece.
            ASSERT_EQ(counter.Count(text), ParseCSVLine(text).size()) << '[' << text << ']';
        }
    }
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutRescanning)
{
    EXPECT_EQ(ReplaceAll("\t", "   ", "a\tb"), "a   b");
    EXPECT_EQ(ReplaceAll("\t", "   ", "ab"), "ab");
    EXPECT_EQ(ReplaceAll("\t", "   ", ""), "");
    // The first two letters become b and the third, left without a partner, stays: "ba".
    EXPECT_EQ(ReplaceAll("aa", "b", "aaa"), "ba");
    // Searching the inserted text again would find a new "a" each time and never end.
    EXPECT_EQ(ReplaceAll("a", "aa", "aa"), "aaaa");
    // An empty search text would match at every position, so the text is left as it is.
    EXPECT_EQ(ReplaceAll("", "x", "abc"), "abc");
    EXPECT_EQ(ReplaceAll("\t", "", "\t\t"), "");
}

TEST(AsciiCase, ChangesOnlyAsciiLetters)
{
    // The signs @, [, ` and { are the direct neighbours of the letter ranges in ASCII, so a bound
    // that is off by one would change them.
    EXPECT_EQ(AsciiUpperCase("Start date \xE9\xC9 1@[`{"), "START DATE \xE9\xC9 1@[`{");
    EXPECT_EQ(AsciiLowerCase("SUBJECT \xC9\xE9 Z@[`{"), "subject \xC9\xE9 z@[`{");
}
