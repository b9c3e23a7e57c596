#include "SavedRecordReader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::string_view kBetween = "\",\"";
constexpr char kCtrlZ = 26;
// Longer texts between two  ","  are not taken for a date text: no short date format makes
// one, and so a search never reads far.
constexpr size_t kLongestDate = 64;

} // namespace

TSavedRecordReader::TSavedRecordReader(TLineReader& reader, TDateReadCache& dates)
    : FReader(reader)
    , FDates(dates)
{
}

bool TSavedRecordReader::Reach(uint64_t end)
{
    while (FAheadOffset + FAhead.size() < end) {
        // Reading moves the bytes ahead in the buffer, also when it finds no more.
        const bool more = FReader.ReadAhead();
        FAhead = FReader.Ahead();
        if (!more)
            return false;
    }
    return true;
}

char TSavedRecordReader::At(uint64_t offset)
{
    return FAhead[static_cast<size_t>(offset - FAheadOffset)];
}

uint64_t TSavedRecordReader::FindEnd(uint64_t from, bool& completed)
{
    if (FEnd.From <= from && from <= FEnd.At) {
        completed = FEnd.Completed;
        return FEnd.At;
    }
    FEnd = { from, kNone, kNone };
    // The LF of an end lies at least 5 bytes into it:  ","  "  CR LF.
    for (uint64_t next = from + 5;;) {
        const size_t i = static_cast<size_t>(next - FAheadOffset);
        const void* hit
            = i < FAhead.size() ? std::memchr(FAhead.data() + i, '\n', FAhead.size() - i) : nullptr;
        if (!hit) {
            next = std::max(next, FAheadOffset + FAhead.size());
            if (!Reach(next + 1))
                return kNone;
            continue;
        }
        const uint64_t lf
            = FAheadOffset + static_cast<uint64_t>(static_cast<const char*>(hit) - FAhead.data());
        next = lf + 1;
        if (At(lf - 1) != '\r' || At(lf - 2) != '"')
            continue;
        const bool x = At(lf - 3) == 'x';
        const uint64_t start = lf - (x ? 6 : 5);
        if (start < from || FAhead.substr(static_cast<size_t>(start - FAheadOffset), 3) != kBetween)
            continue;
        // Followed by the next record, a Ctrl-Z or nothing.
        if (Reach(lf + 2) && At(lf + 1) != '"' && At(lf + 1) != kCtrlZ)
            continue;
        FEnd.At = start;
        FEnd.Completed = completed = x;
        return start;
    }
}

uint64_t TSavedRecordReader::FindDate(uint64_t from, uint64_t limit, TDateTime& date, size_t& length)
{
    if (FDate.From <= from && (FDate.At == kNone ? limit <= FDate.To : from <= FDate.At)) {
        if (FDate.At == kNone || FDate.At >= limit)
            return kNone;
        date = FDate.Date;
        length = FDate.Length;
        return FDate.At;
    }
    // The bytes up to limit are all ahead: it is where an end was found.
    const std::string_view bytes = FAhead.substr(0, static_cast<size_t>(limit - FAheadOffset));
    size_t at = static_cast<size_t>(from - FAheadOffset);
    for (;; ++at) {
        at = bytes.find(kBetween, at);
        if (at == std::string_view::npos) {
            FDate = { from, kNone, limit };
            return kNone;
        }
        const size_t text = at + kBetween.size();
        const size_t close = bytes.find('"', text);
        if (close == std::string_view::npos || close - text > kLongestDate
            || bytes.substr(close, kBetween.size()) != kBetween)
            continue;
        if (!FDates.TryParse(bytes.substr(text, close - text), date))
            continue;
        length = close - text;
        FDate = { from, FAheadOffset + at, limit, false, date, length };
        return FAheadOffset + at;
    }
}

bool TSavedRecordReader::Read(TSavedRecord& record)
{
    FAhead = FReader.Ahead();
    FAheadOffset = FReader.Offset();
    if (!Reach(FAheadOffset + 1) || FAhead.front() != '"')
        return false;
    const uint64_t start = FAheadOffset;
    bool completed = false;
    uint64_t end = FindEnd(start + 1, completed);
    if (end == kNone)
        return false;
    // The date mark comes before that end, or ends in its  ","  when the description begins
    // with  "  CR LF.
    TDateTime date = 0;
    size_t length = 0;
    const uint64_t mark = FindDate(start + 1, end + kBetween.size(), date, length);
    if (mark == kNone)
        return false;
    const uint64_t description = mark + 2 * kBetween.size() + length;
    if (end < description && (end = FindEnd(description, completed)) == kNone)
        return false;
    // A second date mark means more than one record: one the line-by-line reading can take.
    TDateTime other = 0;
    size_t otherLength = 0;
    if (FindDate(description, end, other, otherLength) != kNone)
        return false;
    const auto view = [&](uint64_t from, uint64_t to) {
        return FAhead.substr(static_cast<size_t>(from - start), static_cast<size_t>(to - from));
    };
    record.Subject = view(start + 1, mark);
    record.StartDate = date;
    record.Description = view(description, end);
    record.Completed = completed;
    FReader.Skip(static_cast<size_t>(end - start) + (completed ? 7 : 6));
    return true;
}
