#pragma once

#include "DateText.h"
#include "TodoList.h"

#include <functional>
#include <string>

enum class TLoadResult {
    NoFile, // nothing at the path: nothing changed
    NoSubject, // the header has no SUBJECT column: nothing read
    NoHeader, // bytes, but not one line that is not blank: nothing read
    Loaded, // read to the end
    // Read only in part, with no error: the file ends inside a record that is still short of
    // fields (it is dropped), or a Ctrl-Z ended it with bytes behind it. The items read stay.
    PartlyLoaded,
};

// Appends the file's items to the list. Raises EInOutError or EConvertError; items read
// before the error stay. Only a regular file is read: anything else at the path (a FIFO, a
// device, a socket) raises EInOutError naming the path, and is never opened.
TLoadResult LoadFromFile(TTodoList& list, const std::string& path, const TDateText& dates);

// Writes the header and every item with a subject. The old file is replaced only once the
// new content is completely on disk. Raises EInOutError. An empty path writes nothing.
void SaveToFile(const TTodoList& list, const std::string& path, const TDateText& dates);

// The message of a list file error code.
std::string InOutErrorMessage(int code);

// The bytes SaveToFile writes for the list.
std::string ListFileText(const TTodoList& list, const TDateText& dates);

// Puts new content in the file at path (following a symbolic link) through a temporary file in
// the same folder that is synced and renamed over it, so the path always holds either the old
// content or the new. content appends the next piece to the empty string it is given and
// returns false once it has given the last one. Keeps an existing file's permission bits, and
// the UTF-8 byte-order mark it began with; a new file gets the usual mode. Only a regular file
// is replaced: a FIFO, a device or a socket at the path is refused. Raises EInOutError; on
// failure the old file is untouched and the temporary file gone.
void ReplaceFile(const std::string& path, const std::function<bool(std::string& piece)>& content);

// The list file error code that stands for an operating-system error number (errno).
int InOutErrorCode(int osError);
// Raises EInOutError for an operating-system error number.
[[noreturn]] void RaiseInOutError(int osError);
// Raises EInOutError for an operating-system error met on the file at path: the message names
// the file and gives the system's reason.
[[noreturn]] void RaiseFileError(int osError, const std::string& path);
// Raises EInOutError for a path where something other than a regular file or a folder is (a
// FIFO, a device, a socket, or a link to one), of this mode (st_mode).
[[noreturn]] void RaiseNotAListFile(const std::string& path, unsigned mode);
