#include "TodoList.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(list.IndexOfID(0), -1);

    const TTodoItem& created = list.CreateItem("a", "d");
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
    EXPECT_EQ(list.IndexOfID(2), 1);
    list.RemoveAt(2); // the newest
    EXPECT_EQ(Subjects(list), (std::vector<std::string> { "a", "c" }));
    EXPECT_EQ(list.CreateItem("e", "").ID, 4);
    EXPECT_EQ(list.FNextID, 5);
}
