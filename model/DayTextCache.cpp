/*
 * Looks a day up in a fixed table and writes its date text only when the slot holds another day.
 */
#include "DayTextCache.h"

#include <cmath>
#include <cstring>

TDayTextCache::TDayTextCache(const TDateText& dates)
    : FDates(dates)
    , FSlots(kSlots)
{
}

std::string_view TDayTextCache::Text(TDateTime value)
{
    const double whole = std::trunc(value);
    if (!(std::fabs(whole) < 1e15)) { // not a number, or no whole day that fits a key
        FWritten = FDates.Format(value);
        return FWritten;
    }
    const int64_t day = static_cast<int64_t>(whole);
    // The unsigned cast keeps the index in range for negative days: day -1 lands in slot 4095.
    TSlot& slot = FSlots[static_cast<uint64_t>(day) % kSlots];
    if (slot.Length != kEmpty && slot.Day == day)
        return std::string_view(slot.Text, slot.Length);
    FWritten.clear();
    FDates.AppendText(FWritten, whole);
    // A text too long for the slot leaves the slot's earlier day intact.
    if (FWritten.size() <= sizeof slot.Text) {
        slot.Day = day;
        slot.Length = static_cast<uint8_t>(FWritten.size());
        std::memcpy(slot.Text, FWritten.data(), FWritten.size());
    }
    return FWritten;
}
