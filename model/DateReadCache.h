#pragma once

#include "DateText.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Date texts read for a pass over a whole list file. What a date text reads as depends on
// nothing but the text and the current year, and a long list repeats the same few thousand
// texts, so each text is read once and its value kept, in a table where a text takes the place
// of an earlier one with the same hash.
class TDateReadCache {
public:
    // The date text must outlive the cache.
    TDateReadCache(const TDateText& dates, int currentYear);

    // The same answer as dates.TryParse(text, currentYear, value).
    bool TryParse(std::string_view text, TDateTime& value);

private:
    static constexpr size_t kSlots = 4096;
    static constexpr size_t kLongestKept = 32; // longer texts are read every time
    struct TSlot {
        std::string Text;
        bool Set = false;
        bool Valid = false;
        TDateTime Value = 0;
    };

    const TDateText& FDates;
    const int FCurrentYear;
    std::vector<TSlot> FSlots;
};
