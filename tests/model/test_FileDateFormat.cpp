// A list file's dates are read in one format for the whole file: the one it was last saved with
// here, else the user's, else any other under which every date reads; never a mix.
#include "Errors.h"
#include "FileBytes.h"
#include "FileDateFormat.h"
#include "TempFolder.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// The short date formats the program takes from these locales (SystemLocale's table test holds
// the same ones).
struct TLocale {
    const char* Name;
    TDateFormat Format;
};
const TLocale kLocales[] = {
    { "C", { "m/d/yy", '/' } },
    { "en_US", { "m/d/yy", '/' } },
    { "en_GB", { "dd/mm/yyyy", '/' } },
    { "de_DE", { "dd/mm/yy", '.' } },
    { "ja_JP", { "yyyy/mm/dd", '/' } },
    { "fa_IR", { "yyyy/m/d", '/' } },
    { "bg_BG", { "d/mm/yy", '.' } },
    { "ar_EG", { "d/m/yyyy", '/' } },
};

TClock Today()
{
    const TDateTime now = EncodeDate(2026, 12, 16) + 0.5;
    return [now] { return now; };
}

// The program's others: the ISO form, then every locale's.
std::vector<TDateFormat> Others()
{
    std::vector<TDateFormat> others { { "yyyy/mm/dd", '-' } };
    for (const TLocale& locale : kLocales)
        others.push_back(locale.Format);
    return others;
}

std::vector<TDateTime> Days(const TTodoList& list)
{
    std::vector<TDateTime> days;
    for (const TTodoItem& item : list.Items())
        days.push_back(std::trunc(item.StartDate));
    return days;
}

TTodoList ListOn(const std::vector<TDateTime>& days)
{
    TTodoList list;
    for (const TDateTime day : days)
        list.CreateItem("item", "").StartDate = day + 0.25;
    return list;
}

struct TRead {
    std::vector<TDateTime> Days;
    TFileDateFormat Chosen;
};

TRead ReadIn(const std::string& path, std::optional<TDateFormat> stored, const TDateFormat& current)
{
    TTodoList list;
    TRead read;
    LoadInFileDateFormat(list, path, { stored, current, Others() }, Today(), read.Chosen);
    read.Days = Days(list);
    return read;
}

} // namespace

// A list written under each locale and read under each other one, with and without the format
// stored at its last save: every item on its day, and nothing to say, since a day after the
// 12th tells the orders apart.
TEST(FileDateFormat, EveryLocalePairReadsEveryItemOnItsDay)
{
    const std::vector<TDateTime> days = { EncodeDate(2026, 12, 16), EncodeDate(2026, 4, 3),
        EncodeDate(2027, 1, 2), EncodeDate(1900, 1, 1), EncodeDate(2080, 12, 16) };
    TTempFolder folder;
    const std::string path = folder / "todo.txt";
    for (const TLocale& writer : kLocales) {
        SaveToFile(ListOn(days), path, TDateText(writer.Format, Today()));
        for (const TLocale& reader : kLocales) {
            for (const bool stored : { true, false }) {
                const TRead read
                    = ReadIn(path, stored ? std::optional(writer.Format) : std::nullopt, reader.Format);
                const std::string pair = std::string(writer.Name) + " to " + reader.Name
                    + (stored ? " with the stored format" : " without it");
                EXPECT_EQ(read.Days, days) << pair;
                EXPECT_TRUE(read.Chosen.Found) << pair;
                EXPECT_TRUE(read.Chosen.AlsoReads.empty()) << pair;
            }
        }
    }
}

// A file whose every date reads in two orders: the stored format wins, else the user's, else
// the first other one; the choice is told, naming another format that reads it.
TEST(FileDateFormat, AFileThatReadsInTwoFormatsTakesTheStoredOneElseTheUsersAndSaysSo)
{
    const TDateFormat american { "m/d/yy", '/' };
    const TDateFormat british { "dd/mm/yyyy", '/' };
    const TDateFormat german { "dd/mm/yy", '.' };
    TTempFolder folder;
    const std::string path = folder / "todo.txt";
    const std::vector<TDateTime> days = { EncodeDate(2026, 4, 3), EncodeDate(2027, 6, 5) };
    SaveToFile(ListOn(days), path, TDateText(american, Today()));
    ASSERT_EQ(ReadBytes(path).find("\"3/4/26\""), std::string::npos) << "written 4/3/26";

    struct TCase {
        const char* Name;
        std::optional<TDateFormat> Stored;
        TDateFormat Current;
        std::vector<TDateTime> Days;
        std::string Taken;
        std::string AlsoReads; // the first one named
    };
    const std::vector<TDateTime> swapped = { EncodeDate(2026, 3, 4), EncodeDate(2027, 5, 6) };
    const TCase cases[] = {
        { "stored, same locale", american, american, days, "m/d/yy", "" },
        { "stored, locale changed", american, british, days, "m/d/yy", "dd/mm/yyyy" },
        { "nothing stored", std::nullopt, british, swapped, "dd/mm/yyyy", "m/d/yy" },
        { "neither reads it", std::nullopt, german, days, "m/d/yy", "dd/mm/yyyy" },
        { "a stored format that does not read it", german, american, days, "m/d/yy", "dd/mm/yyyy" },
    };
    for (const TCase& c : cases) {
        const TRead read = ReadIn(path, c.Stored, c.Current);
        EXPECT_EQ(read.Days, c.Days) << c.Name;
        EXPECT_EQ(DateFormatText(read.Chosen.Format), c.Taken) << c.Name;
        EXPECT_EQ(
            read.Chosen.AlsoReads.empty() ? "" : DateFormatText(read.Chosen.AlsoReads.front()), c.AlsoReads)
            << c.Name;
    }
}

// Formats are never mixed: a file with one date of each order is not read at all; the first
// candidate reads as far as it can and names the date that stopped it. Items already in the list
// keep their IDs and the new ones follow them.
TEST(FileDateFormat, AFileOfMixedFormatsIsNotReadInAMix)
{
    TTempFolder folder;
    const std::string path = folder / "todo.txt";
    WriteBytes(path,
        "\"SUBJECT\",\"START DATE\",\"DESCRIPTION\",\"COMPLETED\"\r\n\"a\",\"12/16/26\",\"\",\"\"\r\n"
        "\"b\",\"16/12/2026\",\"\",\"\"\r\n");
    TTodoList list;
    list.CreateItem("before", "");
    TFileDateFormat chosen;
    try {
        LoadInFileDateFormat(list, path, { std::nullopt, { "m/d/yy", '/' }, Others() }, Today(), chosen);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.what(), "'16/12/2026' is not a valid date (line 3 of '" + path + "')");
    }
    EXPECT_FALSE(chosen.Found);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(1).Subject, "a");

    WriteBytes(
        path, "\"SUBJECT\",\"START DATE\",\"DESCRIPTION\",\"COMPLETED\"\r\n\"c\",\"16.12.26\",\"\",\"\"\r\n");
    LoadInFileDateFormat(list, path, { std::nullopt, { "m/d/yy", '/' }, Others() }, Today(), chosen);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Item(2).Subject, "c");
    EXPECT_EQ(std::trunc(list.Item(2).StartDate), EncodeDate(2026, 12, 16));
    EXPECT_EQ(list.Item(2).ID, 2);
    EXPECT_EQ(list.FNextID, 3);
}
