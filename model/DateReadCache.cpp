/*
 * Puts a direct-mapped table in front of TDateText::TryParse: the hash of a text picks its one
 * slot, and the slot answers only if it holds that same text.
 */
#include "DateReadCache.h"

namespace {
// FNV-1a: quick on texts of a few bytes.
uint64_t HashOf(std::string_view text)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}
} // namespace

TDateReadCache::TDateReadCache(const TDateText& dates, int currentYear)
    : FDates(dates)
    , FCurrentYear(currentYear)
    , FSlots(kSlots)
{
}

bool TDateReadCache::TryParse(std::string_view text, TDateTime& value)
{
    if (text.size() > kLongestKept)
        return FDates.TryParse(text, FCurrentYear, value);
    TSlot& slot = FSlots[HashOf(text) % kSlots];
    // Failed reads are kept too, so a repeated invalid text is not parsed again.
    if (!slot.Set || slot.Text != text) {
        slot.Text.assign(text);
        slot.Set = true;
        slot.Valid = FDates.TryParse(text, FCurrentYear, slot.Value);
    }
    if (slot.Valid)
        value = slot.Value;
    return slot.Valid;
}
