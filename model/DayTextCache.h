#pragma once

#include "DateText.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The date texts of many date-time values, for a pass over a whole list. A value's date text
// depends on nothing but its whole day, and a long list has far fewer days than items, so each
// day is written out once and its text kept, in a table where a day takes the place of an
// earlier one with the same low bits.
class TDayTextCache {
public:
    // The date text must outlive the cache.
    explicit TDayTextCache(const TDateText& dates);

    // The same text as dates.Format(value); valid until the next call.
    std::string_view Text(TDateTime value);

private:
    static constexpr size_t kSlots = 4096; // eleven years of days, each in its own place
    static constexpr uint8_t kEmpty = 0xFF;
    struct TSlot {
        int64_t Day = 0;
        uint8_t Length = kEmpty;
        char Text[23]; // a longer text is written out every time
    };

    const TDateText& FDates;
    std::vector<TSlot> FSlots;
    std::string FWritten;
};
