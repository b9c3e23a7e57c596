/*
 * Checks the list's order, its IDs and its copies. Small fixed lists show how positions and IDs
 * part once items are removed. A long random run then makes the same changes to a TTodoList and to
 * a plain vector of subjects, and compares the two at the end, by walking the list and by looking
 * up positions.
 */
#include "TodoList.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Walks the list through Items(), so comparing its result tests that walk and not the lookup by
// position.
std::vector<std::string> Subjects(const TTodoList& list)
{
    std::vector<std::string> subjects;
    for (const TTodoItem& item : list.Items())
        subjects.push_back(item.Subject);
    return subjects;
}

} // namespace

TEST(TodoList, StartsEmptyAndFindsItemsByID)
{
    TTodoList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.FNextID, 0);
    EXPECT_EQ(list.FCurrentIndex, -1);
    // The next ID is 0, but no item has it yet, so looking it up must give -1.
    EXPECT_EQ(list.IndexOfID(0), -1);

    const TTodoItem& created = list.CreateItem("a", "d");
    // The reference is checked before the next CreateItem, so the test does not rely on it lasting
    // while the list grows.
    EXPECT_EQ(created.ID, 0);
    EXPECT_FALSE(created.Completed);
    EXPECT_EQ(created.StartDate, 0);
    list.CreateItem("b", "");
    list.CreateItem("c", "");
    EXPECT_EQ(list.IndexOfID(2), 2);
    EXPECT_EQ(list.IndexOfID(3), -1);
    EXPECT_EQ(list.IndexOfID(-1), -1);
}

TEST(TodoList, RemovingKeepsOrderAndNeverReusesAnID)
{
    TTodoList list;
    for (const char* subject : { "a", "b", "c", "d" })
        list.CreateItem(subject, "");
    list.RemoveAt(1);
    EXPECT_EQ(Subjects(list), (std::vector<std::string> { "a", "c", "d" }));
    // Item c keeps ID 2 but has moved up to position 1.
    EXPECT_EQ(list.IndexOfID(2), 1);
    list.RemoveAt(2); // the newest
    EXPECT_EQ(Subjects(list), (std::vector<std::string> { "a", "c" }));
    // IDs 0 to 3 have been given out, so the new item gets 4 even though 3, the highest, was just
    // removed.
    EXPECT_EQ(list.CreateItem("e", "").ID, 4);
    EXPECT_EQ(list.FNextID, 5);
}

// Random appends, inserts, removals, moves and edits on a list of a few thousand items (so
// chunks fill, split and empty), checked against a plain vector; a copy taken halfway keeps
// what it held while the original goes on changing.
TEST(TodoList, ChunksBehaveAsOneSequenceAndCopiesStayAsTaken)
{
    std::mt19937 random(20261216);
    TTodoList list;
    std::vector<std::string> expected;
    TTodoList copy;
    std::vector<std::string> copied;
    for (int step = 0; step < 20000; ++step) {
        const int32_t count = list.Count();
        // The end is included: anywhere(count) may insert behind the last item, while
        // anywhere(count - 1) names an existing one.
        const auto anywhere = [&](int32_t end) { return static_cast<int32_t>(random() % (end + 1)); };
        const std::string subject = std::to_string(step);
        // Below 10 items the list only grows, so count - 1 is never negative. After that two of
        // five changes add and one removes, a gain of about one item in five steps, or some 4000
        // in 20000.
        switch (count < 10 ? 0 : random() % 5) {
        case 0:
            list.CreateItem(subject, "");
            expected.push_back(subject);
            break;
        case 1: {
            const int32_t p = anywhere(count);
            list.Insert(p, TTodoItem(subject, ""));
            expected.insert(expected.begin() + p, subject);
            break;
        }
        case 2: {
            const int32_t p = anywhere(count - 1);
            list.RemoveAt(p);
            expected.erase(expected.begin() + p);
            break;
        }
        case 3: {
            // The target counts positions after the item was taken out: moving 1 to 3 in a b c d
            // gives a c d b.
            const int32_t from = anywhere(count - 1), to = anywhere(count - 1);
            list.Move(from, to);
            std::string moved = expected[static_cast<size_t>(from)];
            expected.erase(expected.begin() + from);
            expected.insert(expected.begin() + to, moved);
            break;
        }
        default: {
            const int32_t p = anywhere(count - 1);
            // The edit goes through a reference into the list, so after the copy was taken it must
            // not reach the copy.
            list.Item(p).Subject = subject;
            expected[static_cast<size_t>(p)] = subject;
            break;
        }
        }
        if (step == 10000) {
            copy = list;
            copied = expected;
        }
    }
    ASSERT_EQ(list.Count(), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(Subjects(list), expected);
    for (int32_t p = 0; p < list.Count(); p += 97)
        EXPECT_EQ(list.Item(p).Subject, expected[static_cast<size_t>(p)]);
    EXPECT_EQ(Subjects(copy), copied);
}
