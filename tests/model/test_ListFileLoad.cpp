/*
 * Runs LoadFromFile over stored sample files and over files written on the spot, and checks its
 * result, the items, the IDs and the error messages. Items turns a loaded list into plain fields
 * that compare and print easily, and Dates fixes today, so the expected dates don't depend on the
 * clock. Fixed samples cover the reading rules one by one, while random bytes are compared with
 * ReferenceLoad, a second, simpler reader kept here. Tests that give up rights or file handles do
 * so in a child process, which leaves the test process as it was.
 */
#include "ChildFailure.h"
#include "Errors.h"
#include "FileBytes.h"
#include "ListFile.h"
#include "ShownItem.h"
#include "StrParser.h"
#include "TempFolder.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>

namespace {

const std::string kHeader = "\"SUBJECT\",\"START DATE\",\"DESCRIPTION\",\"COMPLETED\"\r\n";

std::string Fixture(const std::string& name)
{
    return std::string(LISTAMO_TEST_DATA) + "/listfiles/" + name;
}

// Today is 15 June 2003 for every test here.
TDateText Dates(TDateFormat format = {})
{
    // Noon rather than midnight: an item that took its date from now without dropping the time
    // would fail the midnight check in Items.
    const TDateTime now = EncodeDate(2003, 6, 15) + 0.5;
    return TDateText(std::move(format), [now] { return now; });
}

using Item = TShownItem;

std::vector<Item> Items(const TTodoList& list)
{
    // The shown items carry their date as text such as 3/14/03, which has no time of day, so a
    // stray time has to be caught here. A failed check is reported and the comparison still goes
    // on.
    for (const TTodoItem& item : list.Items())
        EXPECT_EQ(item.StartDate, std::trunc(item.StartDate)) << "a loaded item starts at midnight";
    return ShownItems(list, Dates());
}

// One sample file with what loading it must return and leave in an empty list. The items give
// subject, description, date text and completed, in that order, whatever the order of the file's
// columns.
struct LoadCase {
    const char* file;
    TLoadResult result;
    std::vector<Item> items;
};

} // namespace

TEST(LoadFromFile, FollowsTheReadingRules)
{
    // PartlyLoaded still leaves the items read before the stop in the list, while NoSubject and
    // NoFile leave it empty. A Ctrl-Z inside a line is part of the text, as in the subject of
    // ctrl-z.txt. Without a date column an item gets today, 6/15/03.
    const LoadCase cases[] = {
        { "empty.txt", TLoadResult::Loaded, {} },
        { "header-only.txt", TLoadResult::Loaded, {} },
        { "basic.txt", TLoadResult::Loaded,
            { { "Call Anna", "about the trip", "3/14/03", true }, { "Buy milk", "", "3/15/03", false } } },
        { "header-any-order-and-case.txt", TLoadResult::Loaded, { { "Sub", "desc", "3/14/03", true } } },
        { "header-extra-and-twice.txt", TLoadResult::Loaded, { { "b", "d", "3/14/03", false } } },
        { "completed-only-small-x.txt", TLoadResult::Loaded,
            { { "capital", "", "3/14/03", false }, { "blank before", "", "3/14/03", false },
                { "blank after", "", "3/14/03", false }, { "small", "", "3/14/03", true } } },
        { "more-fields.txt", TLoadResult::Loaded, { { "s", "d", "3/14/03", true } } },
        { "multiline-crlf.txt", TLoadResult::Loaded,
            { { "s", "one\r\ntwo\r\nthree", "3/14/03", false }, { "next", "", "3/15/03", false } } },
        { "multiline-lf.txt", TLoadResult::Loaded,
            { { "s", "one\r\ntwo\r\nthree", "3/14/03", false }, { "next", "", "3/15/03", false } } },
        { "blank-lines.txt", TLoadResult::Loaded,
            { { "a", "", "3/14/03", false }, { "b", "first\r\n\r\n  \r\nlast", "3/14/03", false } } },
        { "no-final-line-break.txt", TLoadResult::Loaded,
            { { "a", "", "3/14/03", false }, { "b", "d", "3/14/03", true } } },
        { "incomplete-last-record.txt", TLoadResult::PartlyLoaded, { { "a", "", "3/14/03", false } } },
        { "ctrl-z.txt", TLoadResult::PartlyLoaded,
            { { "a\x1A"
                "b",
                "", "3/14/03", false } } },
        // The first record is laid out as the program saves it, so its lone CRs are its own;
        // the second ends in CR CR LF and reads line by line.
        { "lone-cr.txt", TLoadResult::Loaded,
            { { "a\rb", "c\r\rd\r", "3/14/03", false }, { "e", "", "3/14/03", false } } },
        { "byte-order-mark.txt", TLoadResult::Loaded, { { "a", "", "3/14/03", false } } },
        { "no-subject-column.txt", TLoadResult::NoSubject, {} },
        { "blank-first-line.txt", TLoadResult::Loaded, { { "a", "", "3/14/03", false } } },
        { "no-date-no-description.txt", TLoadResult::Loaded, { { "a", "", "6/15/03", true } } },
        { "does-not-exist.txt", TLoadResult::NoFile, {} },
    };
    // Each file gets a new list, because loading appends. The checks don't end the test, so one
    // run reports all the files that fail.
    for (const LoadCase& c : cases) {
        TTodoList list;
        EXPECT_EQ(LoadFromFile(list, Fixture(c.file), Dates()), c.result) << c.file;
        EXPECT_EQ(Items(list), c.items) << c.file;
    }
}

// The reader as the line-by-line algorithm states it: every line of a pending record joins it
// and the joined text is split again. Slow for long records, but plainly right.
std::vector<Item> ReferenceLoad(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::string line;
    // True once the current line has a byte. A Ctrl-Z ends the input only at the start of a line;
    // later in the line it is an ordinary character.
    bool open = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (!open && bytes[i] == '\x1A')
            break;
        open = true;
        if (bytes[i] == '\n' || bytes[i] == '\r') {
            // Steps over the LF of a CR LF, which would otherwise count as a second, empty line
            // and add a line break to a pending description.
            i += bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
            lines.push_back(line);
            line.clear();
            open = false;
        } else {
            line += bytes[i];
        }
    }
    // A last line without a line end still counts. After a line end nothing is open, so no empty
    // line is added.
    if (open)
        lines.push_back(line);

    std::vector<Item> items;
    std::string pending;
    std::vector<std::string> header;
    for (std::string text : lines) {
        // The joint is CR LF whatever ended the line in the file, so "one", LF, "two" inside
        // quotes becomes "one\r\ntwo".
        if (!pending.empty())
            text = pending + "\r\n" + text;
        // Skips blank lines between records only: joined text starts with a pending record, which
        // is never blank, so blank lines inside a description survive. The cast keeps bytes from
        // 0x80 up from counting as blank where char is signed.
        if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; }))
            continue;
        // Splits the whole joined text anew, since a quote left open on an earlier line changes
        // how the later ones divide. With three header fields, a text that gives two stays
        // pending; one that gives four is a record, and its fourth field is ignored.
        const std::vector<std::string> fields = ParseCSVLine(text);
        if (header.empty())
            header = fields;
        else if (fields.size() < header.size())
            pending = text;
        else {
            items.push_back({ fields[0], fields[1], "6/15/03", fields[2] == "x" });
            pending.clear();
        }
    }
    // A record still pending here is dropped, as the input ended before it had all its fields.
    return items;
}

TEST(LoadFromFile, GivesTheFieldsOfTheLineByLineAlgorithm)
{
    // The header below has no date column, so random text can't raise a date error, and it isn't
    // the four-column header of a saved list, so the records are read line by line as in
    // ReferenceLoad.
    TTempFolder folder;
    const std::string path = folder / "random.txt";
    // A fixed seed gives the same files on every run, so a failure can be repeated.
    std::mt19937 random(16122026);
    const std::string pieces[]
        = { "\"", ",", "\",\"", "a", " ", "\r\n", "\n", "\r", "\r\n\r\n", "x", "\x1A" };
    for (int round = 0; round < 500; ++round) {
        std::string bytes = "\"SUBJECT\",\"DESCRIPTION\",\"COMPLETED\"\r\n";
        const int count = static_cast<int>(random() % 60);
        // Odd rounds draw from the first ten pieces and leave out the last, Ctrl-Z, so long inputs
        // are read to their end; even rounds may stop early at one.
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % (round % 2 ? 10 : 11)];
        WriteBytes(path, bytes);
        TTodoList list;
        LoadFromFile(list, path, Dates());
        ASSERT_EQ(Items(list), ReferenceLoad(bytes)) << ::testing::PrintToString(bytes);
    }
}

// The sample holds two items, so the list grows to 2, 3 and then 5. Item 3 is the first of the
// second load, and the IDs run on from the item added in between instead of starting again at 0.
TEST(LoadFromFile, AppendsWithFreshIDs)
{
    TTodoList list;
    LoadFromFile(list, Fixture("basic.txt"), Dates());
    list.CreateItem("added", "").StartDate = EncodeDate(2003, 6, 15);
    LoadFromFile(list, Fixture("basic.txt"), Dates());
    ASSERT_EQ(list.Count(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(list.Item(i).ID, i);
    EXPECT_EQ(list.Item(3).Subject, "Call Anna");
    EXPECT_EQ(list.FNextID, 5);
}

// Opening a path that leads through a plain file fails with another system error than a missing
// name does, yet both cases here must give NoFile and not raise.
TEST(LoadFromFile, AFolderOrAPathThroughAFileIsNoFile)
{
    TTempFolder folder;
    WriteBytes(folder / "plain", kHeader);
    TTodoList list;
    EXPECT_EQ(LoadFromFile(list, folder.Path(), Dates()), TLoadResult::NoFile);
    EXPECT_EQ(LoadFromFile(list, folder / "plain/todo.txt", Dates()), TLoadResult::NoFile);
}

// Lines longer than any buffer, and line breaks that straddle the blocks the file is read in.
TEST(LoadFromFile, ReadsLinesOfAnyLengthWhereverTheyBreak)
{
    TTempFolder folder;
    const std::string path = folder / "long.txt";
    // The longer subject, 3 MiB, spans several of the 1 MiB stretches that the loop below aims at.
    for (size_t length : { size_t { 5000 }, size_t { 3 } << 20 }) {
        const std::string subject(length, 's');
        WriteBytes(path, kHeader + "\"" + subject + "\",\"3/14/03\",\"d\",\"\"\r\n");
        TTodoList list;
        LoadFromFile(list, path, Dates());
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Item(0).Subject, subject);
    }
    // The header SaveToFile writes, whose records keep a lone CR, and one in lower case, whose
    // records are read line by line, where a lone CR ends a line as CR LF does.
    for (const std::string& header : { kHeader, AsciiLowerCase(kHeader) }) {
        const bool saved = header == kHeader;
        for (int shift = -2; shift <= 2; ++shift) {
            // A CR LF, or a lone CR, inside the first record's description lands on either side
            // of the 1 MiB mark.
            const size_t mark = (size_t { 1 } << 20) + static_cast<size_t>(shift);
            // Sizes the subject so that the line break starts exactly at mark. The header takes 50
            // bytes and the rest of the record before the break 15, so for shift 0 the fill is
            // 1048576 - 65 = 1048511. With shift -1 the CR is the last byte before the 1 MiB mark
            // and its LF the first one after it.
            const size_t fill = mark - header.size() - std::string("\"\",\"3/14/03\",\"d").size();
            for (const std::string ending : { "\r\n", "\r" }) {
                WriteBytes(path,
                    header + "\"" + std::string(fill, 'x') + "\",\"3/14/03\",\"d" + ending + "e\",\"\"\r\n"
                        + "\"a\",\"3/14/03\",\"\",\"\"\r\n");
                TTodoList list;
                LoadFromFile(list, path, Dates());
                ASSERT_EQ(list.Count(), 2) << shift;
                EXPECT_EQ(list.Item(0).Subject.size(), fill) << shift;
                EXPECT_EQ(list.Item(0).Description, ending == "\r" && saved ? "d\re" : "d\r\ne") << shift;
                // The record after the break must come out intact too, which shows that no byte
                // was lost or read twice at the mark.
                EXPECT_EQ(list.Item(1).Subject, "a") << shift;
            }
        }
    }
}

TEST(LoadFromFile, StopsAtAnInvalidDateWithoutAHalfMadeItem)
{
    TTodoList list;
    try {
        LoadFromFile(list, Fixture("bad-date.txt"), Dates());
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        // The line of the record, counted from the header's.
        EXPECT_EQ(e.what(), "'2/30/03' is not a valid date (line 4 of '" + Fixture("bad-date.txt") + "')");
    }
    // Items read before the bad record stay in the list. The failed record adds none and uses up
    // no ID, so the next item made gets 2.
    EXPECT_EQ(
        Items(list), (std::vector<Item> { { "a", "", "3/14/03", false }, { "b", "", "3/15/03", false } }));
    EXPECT_EQ(list.FNextID, 2);
    EXPECT_EQ(list.CreateItem("next", "").ID, 2);

    // An empty date in a file that has a date column is an error, unlike a missing column, which
    // gives today.
    TTodoList empty;
    try {
        LoadFromFile(empty, Fixture("empty-date.txt"), Dates());
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.what(), "'' is not a valid date (line 2 of '" + Fixture("empty-date.txt") + "')");
    }
    EXPECT_EQ(empty.Count(), 0);
}

TEST(LoadFromFile, ReadsTheDatesOfTheUsersFormat)
{
    TTempFolder folder;
    WriteBytes(
        folder / "hu.txt", kHeader + "\"a\",\"2026. 12. 16.\",\"\",\"\"\r\n\"b\",\"1. 2.\",\"\",\"\"\r\n");
    TTodoList list;
    // Here the separator is a dot and the order year, month, day. "1. 2." has no year, so it takes
    // the 2003 of the fixed today and means 2 January.
    LoadFromFile(list, folder / "hu.txt", Dates({ "yyyy/ mm/ dd/", '.' }));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(0).StartDate, EncodeDate(2026, 12, 16));
    EXPECT_EQ(list.Item(1).StartDate, EncodeDate(2003, 1, 2));
}

// Faults the operating system really raises, also for root: a user without access, and a
// process out of file handles. The message names the file and gives the system's reason.
TEST(LoadFromFile, RaisesTheTablesMessagesForFileErrors)
{
    TTempFolder folder;
    const std::string path = folder / "todo.txt";
    WriteBytes(path, ReadBytes(Fixture("basic.txt")));
    // Other users may enter the folder, so the refusal comes from the file's own mode of 0. That
    // mode doesn't stop root, hence the DropRoot in the child.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);

    ChildFailure denied = FailureInChild([&] {
        DropRoot();
        TTodoList list;
        LoadFromFile(list, path, Dates());
    });
    EXPECT_EQ(denied.Code, 5) << denied.Message;
    EXPECT_EQ(denied.Message, "File access denied: '" + path + "' (Permission denied)");

#ifndef __SANITIZE_ADDRESS__ // the sanitizers' own checks need file handles too
    ChildFailure handles = FailureInChild([&] {
        // New descriptors must be numbered below 3, and standard input, output and error normally
        // hold 0 to 2, so the next open fails. The limit stays with the child.
        const rlimit none { 3, 3 };
        ::setrlimit(RLIMIT_NOFILE, &none);
        TTodoList list;
        LoadFromFile(list, path, Dates());
    });
    EXPECT_EQ(handles.Code, 4) << handles.Message;
    EXPECT_EQ(handles.Message, "Too many open files: '" + path + "' (Too many open files)");
#endif
}
