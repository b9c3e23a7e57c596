#pragma once

#include "DateText.h"
#include "ListFile.h"

#include <optional>
#include <string>
#include <vector>

// The formats a list file's dates may be written in, in the order they are preferred: the one
// the list was last saved with here, the user's, and any other a list may come with (another
// locale's, the ISO form).
struct TDateFormatCandidates {
    std::optional<TDateFormat> Stored;
    TDateFormat Current;
    std::vector<TDateFormat> Others;
};

// Which format a load took for the whole file.
struct TFileDateFormat {
    // False when no candidate reads every date: the file was read in the first one, up to the
    // date that stopped it.
    bool Found = false;
    TDateFormat Format;
    // Other candidates that read every date too, some of them as other days: the choice was a
    // guess the user should hear of. Only the stored and the user's format count once the
    // stored one reads the file: the list was written in it.
    std::vector<TDateFormat> AlsoReads;
};

// LoadFromFile with every date of the file read in one format, never a mix: the first
// candidate under which every date reads. Items are appended as LoadFromFile appends them.
// Raises as LoadFromFile does: EInOutError at once, EConvertError (in the first candidate)
// when no candidate reads every date.
TLoadResult LoadInFileDateFormat(TTodoList& list, const std::string& path,
    const TDateFormatCandidates& candidates, const TClock& clock, TFileDateFormat& chosen);
