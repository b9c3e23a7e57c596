#pragma once

#include <string>
#include <vector>

// Notices the program could not show on its way out (a copy kept by the last save on Exit, a
// signal or the session's end), kept in a file until the next start shows them. Best effort:
// neither raises, and an empty file path keeps nothing.

// Adds the notice, one line of text, to the file.
void KeepNotice(const std::string& file, const std::string& notice);

// The notices kept in the file, oldest first; the file is removed.
std::vector<std::string> TakeNotices(const std::string& file);
