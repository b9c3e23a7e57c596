#pragma once

#include "DateText.h"
#include "TodoList.h"

#include <string>

enum class TLoadResult {
    NoFile, // nothing at the path: nothing changed
    NoSubject, // the header has no SUBJECT column: nothing read
    Loaded, // read to the end (an incomplete last record is dropped)
};

// Appends the file's items to the list. Raises EInOutError or EConvertError; items read
// before the error stay.
TLoadResult LoadFromFile(TTodoList& list, const std::string& path, const TDateText& dates);

// Writes the header and every item with a subject. The old file is replaced only once the
// new content is completely on disk. Raises EInOutError. An empty path writes nothing.
void SaveToFile(const TTodoList& list, const std::string& path, const TDateText& dates);

// The message of a list file error code.
std::string InOutErrorMessage(int code);
