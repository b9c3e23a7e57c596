// Scanning a whole list: the day of each item and the search through the open items, whose
// shortcuts (answers kept per day, skipping ahead in a text) must answer exactly as comparing
// date texts and looking through lower-cased copies would.

#include "DayView.h"

#include <gtest/gtest.h>

namespace {
struct TSearchCase {
    const char* name;
    const char* needle;
    std::vector<std::pair<const char*, const char*>> openItems; // Subject, Description
    int32_t hit;
};
} // namespace

TEST(DayViewScan, SearchFoldsOnlyAsciiLettersAndFindsTheFirstOpenHolder)
{
    const TSearchCase cases[] = {
        { "capitals find small letters", "MILK", { { "buy milk", "" } }, 0 },
        { "small letters find capitals", "milk", { { "BUY MILK", "" } }, 0 },
        { "capitals met at any place of the needle", "milk", { { "xMILK", "" } }, 0 },
        { "in the description only", "bread", { { "shop", "Bread, eggs" } }, 0 },
        { "the first holder wins", "x", { { "a", "b" }, { "x", "" }, { "", "x" } }, 1 },
        { "at the very start and end", "ab", { { "abc", "" }, { "cab", "" } }, 0 },
        { "needle ends the text", "cab", { { "xxcab", "" } }, 0 },
        { "a near miss before the hit", "aab", { { "aaab", "" } }, 0 },
        { "longer than every text", "abcdef", { { "abc", "def" } }, -1 },
        { "letters beyond A..Z keep their case",
            "\xC9"
            "cole",
            { { "\xE9"
                "cole",
                "" } },
            -1 },
        { "letters beyond A..Z in the same case",
            "\xE9"
            "COLE",
            { { "\xE9"
                "cole",
                "" } },
            0 },
        { "punctuation beside the letters is not folded", "[", { { "{", "`" } }, -1 },
        { "the needle across a line break", "a\r\nb", { { "", "xa\r\nb" } }, 0 },
        { "an empty needle is found nowhere", "", { { "anything", "" } }, -1 },
        { "nothing in an empty list", "a", {}, -1 },
    };
    for (const TSearchCase& c : cases) {
        TTodoList list;
        for (const auto& [subject, description] : c.openItems)
            list.CreateItem(subject, description);
        EXPECT_EQ(FindOpenItem(list, c.needle), c.hit) << c.name;
    }
}

TEST(DayViewScan, SearchPassesOverCompletedItems)
{
    TTodoList list;
    list.CreateItem("milk", "").Completed = true;
    list.CreateItem("shop", "MILK");
    EXPECT_EQ(FindOpenItem(list, "Milk"), 1);
}

// Days remembered in a table of 4096 places: days 4096 apart share a place, and must still get
// their own answers, as must a day a century away: a year the two-digit window does not reach
// is written in full, so it is another day.
TEST(DayViewScan, DaysSharingATablePlaceKeepTheirOwnAnswers)
{
    const TDateTime day = EncodeDate(2024, 3, 14);
    TTodoList list;
    for (const TDateTime value :
        { day + 4096, day + 0.5, day - 4096, day + 4096.5, day, EncodeDate(1924, 3, 14) + 0.5 })
        list.CreateItem("item", "").StartDate = value;
    const TDateText dates(TDateFormat {}, [] { return 0.0; });
    EXPECT_EQ(ItemsOfDay(list, dates, day + 0.25), (std::vector<int32_t> { 1, 4 }));
    EXPECT_EQ(ItemsOfDay(list, dates, EncodeDate(1924, 3, 14)), (std::vector<int32_t> { 5 }));
    EXPECT_EQ(DaySummary(list, dates, day), "To do:\n1) item\n2) item");
    EXPECT_EQ(DaySummary(list, dates, day + 4096), "To do:\n1) item\n2) item");
}
