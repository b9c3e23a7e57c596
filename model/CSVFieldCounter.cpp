/*
 * Finds where fields end by searching for the comma that closes each one, resuming at the open
 * last field, so a call with no new text does almost no work.
 */
#include "CSVFieldCounter.h"

#include <algorithm>
#include <cstring>

size_t TCSVFieldCounter::Count(std::string_view record)
{
    const char* const data = record.data();
    const size_t length = record.size();
    size_t p = FOpenStart;
    while (p < length) {
        const bool quoted = data[p] == '"';
        const size_t start = quoted ? p + 1 : p;
        size_t from = p == FOpenStart ? std::max(start, FSearchFrom) : start;
        size_t end = std::string_view::npos;
        if (quoted) {
            while (from + 1 < length) {
                // The last character is left out of the search, which keeps data[at + 1] below
                // inside the record.
                const void* hit = std::memchr(data + from, '"', length - from - 1);
                if (!hit)
                    break;
                const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - data);
                if (data[at + 1] == ',') {
                    end = at + 1; // the comma
                    break;
                }
                from = at + 1;
            }
        } else if (const void* comma = std::memchr(data + from, ',', length - std::min(from, length))) {
            end = static_cast<size_t>(static_cast<const char*>(comma) - data);
        }
        if (end == std::string_view::npos) {
            // The field runs to the end for now. A quoted one may yet end at its last character,
            // should a comma follow it.
            FOpenStart = p;
            // Never before start, or a record of a lone double quote would have it taken as the
            // closing one.
            FSearchFrom = quoted ? std::max(start, length - 1) : length;
            return FClosed + 1;
        }
        ++FClosed;
        p = end + 1;
        FOpenStart = p;
        FSearchFrom = 0;
    }
    // Reached when nothing follows the last comma: "a," counts 1, "a,b" counts 2, an empty record
    // 0.
    return FClosed;
}
