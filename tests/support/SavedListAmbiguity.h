#pragma once

// Which lists the list file cannot tell apart from another list: the texts that can make the
// record reader take one of their bytes for the end of a field (see TSavedRecordReader). The
// date mark is stated once here, for these checks and for the fuzz target's reference reader.

#include "DateText.h"
#include "TodoList.h"

#include <string>
#include <string_view>

// The date text of a date mark at at:  ","  text  ","  with no double quote in the text and at
// most 64 bytes of it, ending by limit. False when there is none.
inline bool DateMarkAt(
    const std::string& bytes, size_t at, size_t limit, const TDateText& dates, TDateTime& day, size_t& length)
{
    if (bytes.compare(at, 3, "\",\"") != 0)
        return false;
    const size_t close = bytes.find('"', at + 3);
    if (close == std::string::npos || close - (at + 3) > 64 || close + 3 > limit
        || bytes.compare(close, 3, "\",\"") != 0)
        return false;
    length = close - (at + 3);
    return dates.TryParse(std::string_view(bytes).substr(at + 3, length), dates.CurrentYear(), day);
}

// True when a date mark ( "," a valid date text "," ) begins inside the text, the ","
// that follows every text in the file counted in.
inline bool HoldsDateMark(const std::string& text, const TDateText& dates)
{
    const std::string between = "\",\"";
    const std::string bytes = text + between;
    TDateTime day = 0;
    size_t length = 0;
    for (size_t at = bytes.find(between); at < text.size(); at = bytes.find(between, at + 1))
        if (DateMarkAt(bytes, at, bytes.size(), dates, day, length))
            return true;
    return false;
}

// True when a record end ( "," x or nothing " CR LF ) followed by a double quote or a Ctrl-Z
// lies inside the text, the double quote that follows every text in the file counted in.
inline bool HoldsRecordEnd(const std::string& text)
{
    const std::string bytes = text + "\"";
    for (const std::string end : { "\",\"\"\r\n", "\",\"x\"\r\n" })
        for (size_t at = bytes.find(end); at != std::string::npos; at = bytes.find(end, at + 1)) {
            const size_t after = at + end.size();
            if (after < bytes.size() && (bytes[after] == '"' || bytes[after] == '\x1A'))
                return true;
        }
    return false;
}

// True when a saved copy of the list may load back as another list.
inline bool IsAmbiguous(const TTodoList& list, const TDateText& dates)
{
    for (const TTodoItem& item : list.Items())
        if (!item.Subject.empty()
            && (HoldsDateMark(item.Subject, dates) || HoldsDateMark(item.Description, dates)
                || HoldsRecordEnd(item.Subject) || HoldsRecordEnd(item.Description)))
            return true;
    return false;
}
