#pragma once

#include <optional>
#include <string>

// The list's path made absolute and with its links followed as far as they exist, so that one
// file has one name however a path names it.
std::string AbsolutePath(const std::string& path);

// The bytes of a regular file; nullopt when there is none or it cannot be read to its end.
std::optional<std::string> ReadFileBytes(const std::string& path);

// True when a file holding bytes holds text as a save over it writes it: the same bytes, or
// text behind the UTF-8 byte-order mark that the save keeps.
bool HoldsSavedText(const std::string& bytes, const std::string& text);
