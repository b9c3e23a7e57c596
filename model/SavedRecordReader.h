#pragma once

#include "DateReadCache.h"
#include "LineReader.h"

#include <cstdint>
#include <string_view>

// One record as SaveToFile lays it out; the texts are views into the line reader's bytes.
struct TSavedRecord {
    std::string_view Subject;
    std::string_view Description;
    TDateTime StartDate = 0;
    bool Completed = false;
};

// Reads the records of a list file by the exact layout SaveToFile writes. SaveToFile puts texts
// between double quotes as they are, so the general reading of the list file splits some texts
// wrongly: a double quote and a comma inside a text end a field early, and a line break, a lone
// CR or a Ctrl-Z at the start of a line inside a description changes how the record's lines
// read. This reading gives such records back as they were written.
//
// The layout, from a double quote at the start of a line:
//     "  subject  ","  date text  ","  description  ","  x or nothing  "  CR LF
// Its subject ends at the first  ","  that is followed by a valid date text and  ","  (a date
// mark). Its description runs from there to the first  ","  x or nothing  "  CR LF  that is
// followed by a double quote (the next record), a Ctrl-Z or the end of the file, and holds no
// further date mark: that would be a second record. The search for the date mark goes no
// further than the first such end behind the opening double quote. Bytes that do not take
// this shape are not a saved record; the general reading, and its errors, apply to them.
//
// This reading is tried first. Where the general reading gives a record that SaveToFile would
// write as the very same bytes, this one gives that record too, or none: the general reading
// ends a field at the first double quote directly followed by a comma, so neither text it gives
// holds one, and the first date mark and the first end found here are the ones it found.
//
// A list saved by the program reads back as it was unless a text, with the  ","  written after
// it counted in, holds a date mark, or, with the double quote written after it counted in,
// holds an end followed by a double quote or a Ctrl-Z: two different lists write those bytes.
class TSavedRecordReader {
public:
    // Both must outlive this reader.
    TSavedRecordReader(TLineReader& reader, TDateReadCache& dates);

    // Reads the saved record that starts at the reader's next line, and moves the reader behind
    // it; false, and the reader unmoved, when the bytes there are no saved record. The texts are
    // valid until the next call on the line reader. Raises EInOutError.
    bool Read(TSavedRecord& record);

private:
    static constexpr uint64_t kNone = UINT64_MAX;

    // Where the first record end at or after from begins (an offset in the file), or kNone;
    // completed tells what the end holds.
    uint64_t FindEnd(uint64_t from, bool& completed);
    // Where the first date mark at or after from and before limit begins, or kNone.
    uint64_t FindDate(uint64_t from, uint64_t limit, TDateTime& date, size_t& length);
    // Makes the bytes ahead reach the offset end, or the end of the file; false when they
    // cannot.
    bool Reach(uint64_t end);
    char At(uint64_t offset);

    TLineReader& FReader;
    TDateReadCache& FDates;
    std::string_view FAhead;
    uint64_t FAheadOffset = 0;
    // The last answers of the two searches: nothing of its kind begins between the offset it
    // started from and the one it found, so a search from in between has its answer at once.
    struct TFound {
        uint64_t From = kNone;
        uint64_t At = kNone;
        uint64_t To = kNone; // the search went as far as this
        bool Completed = false;
        TDateTime Date = 0;
        size_t Length = 0;
    };
    TFound FEnd;
    TFound FDate;
};
