#include "DayView.h"

#include <gtest/gtest.h>

namespace {
TTodoList ListOf(const std::vector<std::pair<const char*, TDateTime>>& items)
{
    TTodoList list;
    for (const auto& [subject, date] : items)
        list.CreateItem(subject, "").StartDate = date;
    return list;
}

std::vector<std::string> SubjectsOf(const TTodoList& list)
{
    std::vector<std::string> subjects;
    for (const TTodoItem& item : list.Items())
        subjects.push_back(item.Subject);
    return subjects;
}
} // namespace

// A day is its date text: any time of the day belongs to it, midnight of the next day does not,
// and a day a century away is another day, its year written in full where two digits would not
// read back as it.
TEST(DayView, ItemsOfDayGoByTheDateText)
{
    const TDateTime day = EncodeDate(2024, 3, 14);
    const TTodoList list
        = ListOf({ { "midnight", day }, { "next day", day + 1 }, { "last minute", day + 0.9993 },
            { "a century before", EncodeDate(1924, 3, 14) + 0.5 }, { "day before", day - 0.0001 } });
    const TDateText twoDigitYears(TDateFormat {}, [] { return 0.0; });
    const TDateText fourDigitYears(TDateFormat { "m/d/yyyy", '/' }, [] { return 0.0; });

    EXPECT_EQ(ItemsOfDay(list, twoDigitYears, day + 0.25), (std::vector<int32_t> { 0, 2 }));
    EXPECT_EQ(ItemsOfDay(list, fourDigitYears, day + 0.25), (std::vector<int32_t> { 0, 2 }));
}

TEST(DayView, ArrangeItemsReordersOnlyThePlacesOfTheGivenItems)
{
    TTodoList list = ListOf({ { "A", 1 }, { "X", 2 }, { "B", 1 }, { "Y", 2 }, { "C", 1 } });
    ArrangeItems(list, { 4, 0, 99, 2 }); // C, A, (no such item), B
    EXPECT_EQ(SubjectsOf(list), (std::vector<std::string> { "C", "X", "A", "Y", "B" }));
}
