#pragma once

#include <string>
#include <vector>

// True when candidateName is the name a sync tool gives its conflict copy of the file named
// listFileName (names only, no folders).
bool IsConflictCopyName(const std::string& listFileName, const std::string& candidateName);

// The regular files beside the list file that are sync tools' conflict copies of it, by name.
std::vector<std::string> FindConflictCopies(const std::string& listPath);
