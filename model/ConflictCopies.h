#pragma once

#include <string>
#include <vector>

// True when candidateName (a bare file name) is the name a sync tool gives its conflict copy of
// the list file named listFileName (a bare file name too): Syncthing's, Nextcloud's and
// ownCloud's, and Dropbox's.
bool IsConflictCopyName(const std::string& listFileName, const std::string& candidateName);

// The paths of the regular files beside the list at listPath that are a sync tool's conflict
// copy of it, sorted by name. None when the folder cannot be read.
std::vector<std::string> FindConflictCopies(const std::string& listPath);
