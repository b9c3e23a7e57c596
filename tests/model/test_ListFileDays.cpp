// Saving and loading keep what each day's date text is written and read as once per list, in
// tables of 4096 places: a list with more distinct days than that, and texts that share a
// place, must still give every item its own day.

#include "FileBytes.h"
#include "ListFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {
TDateText DatesIn(const char* format)
{
    const TDateTime now = EncodeDate(2026, 6, 15) + 0.5;
    return TDateText({ format, '/' }, [now] { return now; });
}
} // namespace

TEST(ListFileDays, EveryItemKeepsItsOwnDayAmongThousandsOfDays)
{
    const TTempFolder folder;
    for (const char* format : { "m/d/yyyy", "m/d/yy" }) {
        const TDateText dates = DatesIn(format);
        // Consecutive days, then days 4096 apart and a century apart, back and forth; with
        // two-digit years, the century apart reads back into this century.
        TTodoList list;
        const TDateTime first = EncodeDate(2000, 1, 1);
        for (int i = 0; i < 6000; ++i)
            list.CreateItem("item", "").StartDate = first + (i * 7919 % 6000) + 0.5;
        for (int i = 0; i < 20; ++i)
            list.CreateItem("apart", "").StartDate = first + (i % 2) * 4096 + (i % 3) * 36525.0 + 0.25;
        const std::string path = folder / "list.txt";
        SaveToFile(list, path, dates);

        std::string expected = "\"SUBJECT\",\"START DATE\",\"DESCRIPTION\",\"COMPLETED\"\r\n";
        for (const TTodoItem& item : list.Items())
            expected += "\"" + item.Subject + "\",\"" + dates.Format(item.StartDate) + "\",\"\",\"\"\r\n";
        ASSERT_EQ(ReadBytes(path), expected) << format;

        TTodoList loaded;
        LoadFromFile(loaded, path, dates);
        ASSERT_EQ(loaded.Count(), list.Count()) << format;
        for (int32_t i = 0; i < list.Count(); ++i)
            ASSERT_EQ(loaded.Item(i).StartDate, dates.Parse(dates.Format(list.Item(i).StartDate)))
                << format << ", item " << i;
    }
}
