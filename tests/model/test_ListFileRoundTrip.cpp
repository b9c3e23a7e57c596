// Lists the program saves load back as they were, whatever bytes their texts hold; and a file
// read only in part says so.
#include "CarriedText.h"
#include "FileBytes.h"
#include "ListFile.h"
#include "SavedListAmbiguity.h"
#include "StrParser.h"
#include "TempFolder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const std::string kHeader = "\"SUBJECT\",\"START DATE\",\"DESCRIPTION\",\"COMPLETED\"\r\n";

// Today is 15 June 2003 for every test here.
TDateText Dates()
{
    const TDateTime now = EncodeDate(2003, 6, 15) + 0.5;
    return TDateText({}, [now] { return now; });
}

struct Item {
    std::string Subject;
    std::string Description;
    TDateTime Day = 0;
    bool Completed = false;

    bool operator==(const Item&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Item& item)
{
    return out << "{" << ::testing::PrintToString(item.Subject) << " "
               << ::testing::PrintToString(item.Description) << " " << item.Day
               << (item.Completed ? " x}" : "}");
}

// The items as a save keeps them: those with a subject, on their day.
std::vector<Item> Items(const TTodoList& list)
{
    std::vector<Item> items;
    for (const TTodoItem& item : list.Items())
        if (!item.Subject.empty())
            items.push_back({ item.Subject, item.Description, std::trunc(item.StartDate), item.Completed });
    return items;
}

TTodoList ListOf(const std::vector<Item>& items)
{
    TTodoList list;
    for (const Item& item : items) {
        TTodoItem& made = list.CreateItem(item.Subject, item.Description);
        made.StartDate = item.Day;
        made.Completed = item.Completed;
    }
    return list;
}

struct Loaded {
    TLoadResult Result;
    std::vector<Item> Items;
};

Loaded Load(const std::string& path)
{
    TTodoList list;
    const TLoadResult result = LoadFromFile(list, path, Dates());
    return { result, Items(list) };
}

const TDateTime kDay = EncodeDate(2003, 3, 14);

} // namespace

// Random lists of texts made of the pieces that upset a reader of this format: every one is
// saved as the program saves it, with each text the file cannot carry as it is in its carried
// form (which the window then shows), loaded and compared field by field. None of them is one
// the format cannot tell apart from another (SavedListAmbiguity.h).
TEST(ListFileRoundTrip, EverySavedListLoadsBackAsItWas)
{
    // A file in memory: thousands of them written to a busy disk take long.
    const int file = ::memfd_create("listamo-round-trip", MFD_CLOEXEC);
    ASSERT_GE(file, 0);
    const std::string path = "/proc/self/fd/" + std::to_string(file);
    const TDateText dates = Dates();
    std::mt19937 random(20261216);
    const std::string pieces[] = { "\"", ",", "\",", "\",\"", "\",\"x\"", "\",\"\"", "\r", "\n", "\r\n",
        "\x1A", " ", "x", "a", "3/14/03", "\xFF", std::string(1, '\0') };
    const auto text = [&] {
        std::string s;
        for (int n = static_cast<int>(random() % 12); n > 0; --n)
            s += random() % 8 == 0 ? std::string(1, static_cast<char>(random()))
                                   : pieces[random() % std::size(pieces)];
        return s;
    };
    int compared = 0;
    int carried = 0;
    constexpr int kRounds = 20000;
    for (int round = 0; round < kRounds; ++round) {
        TTodoList list;
        for (int n = static_cast<int>(random() % 7); n > 0; --n) {
            // Any day of the years two-digit years reach, at any time of day.
            const int year = 1954 + static_cast<int>(random() % 98);
            TTodoItem& item = list.CreateItem(random() % 10 ? "s" + text() : text(), text());
            item.StartDate
                = EncodeDate(year, 1 + random() % 12, 1 + random() % 28) + (random() % 1000) / 1000.0;
            item.Completed = random() % 2;
        }
        if (IsAmbiguous(list, dates))
            ++carried;
        CarryTexts(list, dates);
        ASSERT_FALSE(IsAmbiguous(list, dates));
        ++compared;
        // The bytes SaveToFile writes, without a sync to disk for each of thousands of lists.
        const std::string bytes = ListFileText(list, dates);
        ASSERT_EQ(::ftruncate(file, 0), 0);
        ASSERT_EQ(::pwrite(file, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        Loaded loaded;
        try {
            loaded = Load(path);
        } catch (const std::exception& e) {
            FAIL() << e.what() << " in " << ::testing::PrintToString(bytes);
        }
        ASSERT_EQ(loaded.Result, TLoadResult::Loaded) << ::testing::PrintToString(bytes);
        ASSERT_EQ(loaded.Items, Items(list)) << ::testing::PrintToString(bytes);
    }
    ::close(file);
    EXPECT_EQ(compared, kRounds);
    // The pieces make many lists whose texts the file cannot carry as they are.
    EXPECT_GT(carried, kRounds / 20);
}

// Texts of ordinary use that the line-by-line reading splits in the wrong place.
TEST(ListFileRoundTrip, TextsThatBrokeTheReadingComeBackWhole)
{
    const std::vector<std::vector<Item>> lists = {
        { { "He said \"yes\", then left", "", kDay, false }, { "after", "", kDay + 1, true } },
        { { "colours", "the \"blue\", \"red\" options", kDay, true }, { "after", "", kDay, false } },
        { { "Call Bob \"asap\", then email", "", kDay, true } },
        { { "lines", "first \"one\",\r\nthen \"two\",\r\n\"three\"", kDay, false },
            { "after", "x", kDay, true } },
        { { "pasted",
              "a line\r\n\x1A"
              "after a Ctrl-Z",
              kDay, false },
            { "after", "", kDay, false } },
        { { "alone", "CR\ralone, LF\nalone", kDay, true }, { " blank first", "", kDay, false } },
        { { "\"", "\",", kDay, false }, { "\",", "\"", kDay, true }, { "\",\"", "\",\"", kDay, false } },
        { { "fields", "a\",\"b\",\"c\r\nd\",\"x\"\r\ne", kDay, false }, { "after", "", kDay, false } },
    };
    TTempFolder folder;
    const std::string path = folder / "todo.txt";
    for (const std::vector<Item>& items : lists) {
        ASSERT_FALSE(IsAmbiguous(ListOf(items), Dates()));
        SaveToFile(ListOf(items), path, Dates());
        const Loaded loaded = Load(path);
        EXPECT_EQ(loaded.Result, TLoadResult::Loaded) << ::testing::PrintToString(ReadBytes(path));
        EXPECT_EQ(loaded.Items, items) << ::testing::PrintToString(ReadBytes(path));
    }
}

// The same bytes under another header, or in a record the saved layout does not fit, read line
// by line as before: a double quote before a comma ends the field there.
TEST(ListFileRoundTrip, OtherFilesReadLineByLine)
{
    TTempFolder folder;
    const std::string path = folder / "todo.txt";
    const std::string record = "\"s\",\"3/14/03\",\"he said \"no\",then left\",\"x\"\r\n";
    const std::vector<Item> shifted = { { "s", "he said \"no", kDay, false } };
    WriteBytes(path, AsciiLowerCase(kHeader) + record);
    EXPECT_EQ(Load(path).Items, shifted);
    WriteBytes(path, kHeader + record);
    EXPECT_EQ(Load(path).Items, (std::vector<Item> { { "s", "he said \"no\",then left", kDay, true } }));
    // Ended by CR CR LF: not the saved layout.
    WriteBytes(path, kHeader + "\"s\",\"3/14/03\",\"he said \"no\",then left\",\"x\"\r\r\n");
    EXPECT_EQ(Load(path).Items, shifted);
    // A record the line-by-line reading is still joining when a line that looks like a saved
    // record comes: that line is the joined record's, as in any other file.
    const std::string joined = "\"a\",\"3/14/03\",\"one\r\n\"b\",\"3/14/03\",\"\",\"x\"\r\n";
    WriteBytes(path, AsciiLowerCase(kHeader) + joined);
    const Loaded general = Load(path);
    WriteBytes(path, kHeader + joined);
    const Loaded read = Load(path);
    EXPECT_EQ(read.Result, general.Result);
    EXPECT_EQ(read.Items, general.Items);
    EXPECT_EQ(general.Result, TLoadResult::Loaded);
    EXPECT_EQ(general.Items, (std::vector<Item> { { "a", "one\r\n\"b", kDay, false } }));
    // A fifth column: not the saved layout either.
    const std::string fiveColumns = "\"SUBJECT\",\"START DATE\",\"DESCRIPTION\",\"COMPLETED\",\"MORE\"\r\n";
    const std::string fiveFields = "\"s\",\"3/14/03\",\"he said \"no\",then left\",\"x\",\"\"\r\n";
    WriteBytes(path, AsciiLowerCase(fiveColumns) + fiveFields);
    const std::vector<Item> generalFive = Load(path).Items;
    WriteBytes(path, fiveColumns + fiveFields);
    EXPECT_EQ(Load(path).Items, generalFive);
    EXPECT_EQ(generalFive, shifted);
}

// The end of the file inside a record, or a Ctrl-Z with bytes behind it, leaves part of the
// file unread; a Ctrl-Z that is the file's last byte, or one inside a saved description, does
// not.
TEST(LoadFromFile, ACutRecordOrBytesBehindACtrlZAreAPartialRead)
{
    const std::string a = "\"a\",\"3/14/03\",\"\",\"\"\r\n";
    const std::string b = "\"b\",\"3/14/03\",\"\",\"x\"\r\n";
    const Item itemA { "a", "", kDay, false };
    const Item itemB { "b", "", kDay, true };
    struct TCase {
        const char* Name;
        std::string Bytes;
        TLoadResult Result;
        std::vector<Item> Items;
    };
    const TCase cases[] = {
        { "cut in a record", kHeader + a + "\"b\",\"3/14/03\",\"never", TLoadResult::PartlyLoaded,
            { itemA } },
        { "cut in a description", kHeader + a + "\"b\",\"3/14/03\",\"one\r\ntwo", TLoadResult::PartlyLoaded,
            { itemA } },
        { "Ctrl-Z between records", kHeader + a + "\x1A" + b, TLoadResult::PartlyLoaded, { itemA } },
        { "Ctrl-Z and a line break", kHeader + a + "\x1A\r\n", TLoadResult::PartlyLoaded, { itemA } },
        { "Ctrl-Z at the end", kHeader + a + "\x1A", TLoadResult::Loaded, { itemA } },
        { "Ctrl-Z after a saved text holding \",",
            kHeader + "\"a\",\"3/14/03\",\"he said \"no\", then left\",\"\"\r\n\x1A", TLoadResult::Loaded,
            { { "a", "he said \"no\", then left", kDay, false } } },
        { "Ctrl-Z in a description", kHeader + "\"a\",\"3/14/03\",\"one\r\n\x1Atwo\",\"\"\r\n" + b,
            TLoadResult::Loaded, { { "a", "one\r\n\x1Atwo", kDay, false }, itemB } },
        { "Ctrl-Z in a record read line by line",
            AsciiLowerCase(kHeader) + a + "\"b\",\"3/14/03\",\"one\r\n\x1A" + b, TLoadResult::PartlyLoaded,
            { itemA } },
        { "complete", kHeader + a + b, TLoadResult::Loaded, { itemA, itemB } },
    };
    TTempFolder folder;
    const std::string path = folder / "todo.txt";
    for (const TCase& c : cases) {
        WriteBytes(path, c.Bytes);
        const Loaded loaded = Load(path);
        EXPECT_EQ(loaded.Result, c.Result) << c.Name;
        EXPECT_EQ(loaded.Items, c.Items) << c.Name;
    }
}

// The texts the file cannot carry as they are, each pattern through the writer and the reader:
// the carried form puts a blank between the comma and the double quote that would end the field,
// and reads back exactly as it is. Texts that need nothing stay as they are.
TEST(ListFileRoundTrip, TextsTheFileCannotCarryAreCarriedWithABlank)
{
    struct TCase {
        const char* Name;
        std::string Subject;
        std::string Description;
        std::string CarriedSubject;
        std::string CarriedDescription;
    };
    const TCase cases[] = {
        { "a pasted record in a description", "s", "see\",\"12/16/26\",\"for details", "s",
            "see\", \"12/16/26\",\"for details" },
        { "a pasted record in a subject", "see\",\"3/14/03\",\"for details", "",
            "see\", \"3/14/03\",\"for details", "" },
        { "two date marks in a row", "s", "a\",\"1/2/03\",\"1/2/03\",\"b", "s",
            "a\", \"1/2/03\", \"1/2/03\",\"b" },
        { "a record end before a line that starts with a quote", "s", "one\",\"x\"\r\n\"two", "s",
            "one\", \"x\"\r\n\"two" },
        { "a record end before a Ctrl-Z", "s",
            "one\",\"\"\r\n\x1A"
            "after",
            "s",
            "one\", \"\"\r\n\x1A"
            "after" },
        { "a description ending in a record end", "s", "one\",\"x\"\r\n", "s", "one\", \"x\"\r\n" },
        { "nothing to carry", "he said \"no\", then", "a\",\"b\",\"c", "he said \"no\", then",
            "a\",\"b\",\"c" },
    };
    TTempFolder folder;
    const std::string path = folder / "todo.txt";
    const TDateText dates = Dates();
    for (const TCase& c : cases) {
        const std::vector<Item> original
            = { { c.Subject, c.Description, kDay, false }, { "after", "", kDay + 1, true } };
        const std::vector<Item> carried = { { c.CarriedSubject.empty() ? c.Subject : c.CarriedSubject,
                                                c.CarriedDescription, kDay, false },
            { "after", "", kDay + 1, true } };
        EXPECT_EQ(CarriedText(c.Subject, dates), carried[0].Subject) << c.Name;
        EXPECT_EQ(CarriedText(c.Description, dates), carried[0].Description) << c.Name;
        TTodoList list = ListOf(original);
        EXPECT_EQ(CarryTexts(list, dates), original == carried ? 0 : 1) << c.Name;
        EXPECT_EQ(Items(list), carried) << c.Name;
        SaveToFile(list, path, dates);
        const Loaded loaded = Load(path);
        EXPECT_EQ(loaded.Result, TLoadResult::Loaded) << c.Name;
        EXPECT_EQ(loaded.Items, carried) << c.Name << " in " << ::testing::PrintToString(ReadBytes(path));
    }
}
