#pragma once

#include <cstddef>
#include <string_view>

// Counts the fields ParseCSVLine would find in a record that keeps growing at its end, as a
// record spanning many lines does while it is read. A field closed by a comma stays closed when
// text is added behind it, so only the open last field is looked at again, from where the
// previous count stopped searching: the whole record costs time in proportion to its length.
class TCSVFieldCounter {
public:
    // Starts over with a new record.
    void Reset() { *this = TCSVFieldCounter(); }
    // The number of fields of record, which must begin with the text given in the previous
    // call since the last Reset.
    size_t Count(std::string_view record);

private:
    size_t FClosed = 0; // fields ended by a comma before FOpenStart
    size_t FOpenStart = 0; // where the first field not yet ended by a comma begins
    size_t FSearchFrom = 0; // no end of that field lies before this position
};
