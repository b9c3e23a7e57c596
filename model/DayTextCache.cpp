#include "DayTextCache.h"

#include <cmath>

TDayTextCache::TDayTextCache(const TDateText& dates)
    : FDates(dates)
    , FSlots(kSlots)
{
}

std::string_view TDayTextCache::Text(TDateTime value)
{
    const double whole = std::trunc(value);
    if (!(std::fabs(whole) < 1e15)) { // not a number, or no whole day that fits a key
        FOther = FDates.Format(value);
        return FOther;
    }
    const int64_t day = static_cast<int64_t>(whole);
    TSlot& slot = FSlots[static_cast<uint64_t>(day) % kSlots];
    if (!slot.Set || slot.Day != day) {
        slot.Day = day;
        slot.Set = true;
        slot.Text.clear();
        FDates.AppendText(slot.Text, whole);
    }
    return slot.Text;
}
