#pragma once

// Which lists the list file cannot tell apart from another list: the texts that can make the
// record reader take one of their bytes for the end of a field (see TSavedRecordReader).

#include "DateText.h"
#include "TodoList.h"

#include <string>
#include <string_view>

// True when a date mark ( "," a valid date text "," ) begins inside the text, the ","
// that follows every text in the file counted in.
inline bool HoldsDateMark(const std::string& text, const TDateText& dates)
{
    const std::string between = "\",\"";
    const std::string bytes = text + between;
    for (size_t at = bytes.find(between); at < text.size(); at = bytes.find(between, at + 1)) {
        const size_t start = at + between.size();
        const size_t close = bytes.find('"', start);
        TDateTime day = 0;
        if (close != std::string::npos && close - start <= 64 && bytes.compare(close, 3, between) == 0
            && dates.TryParse(std::string_view(bytes).substr(start, close - start), dates.CurrentYear(), day))
            return true;
    }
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
