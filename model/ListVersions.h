#pragma once

#include "atodoitem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class TVersionKind {
    Read, // read from disk
    Written, // written from the user's own edits
    Merged, // written as a merge result
};

// A few recent versions of each list, kept outside the synced folder, so that a sync tool's
// conflict copy can be merged with the version both sides grew from.
class TListVersions {
public:
    // folder is created on demand, with mode 0700, like each list's folder in it.
    explicit TListVersions(std::string folder);

    // Keeps bytes as the newest version of the list at listPath (an absolute path), unless the
    // newest kept one has the same bytes and kind; keeps at most kMaxVersions per list (the
    // oldest go). Never throws: a failure only means fewer versions (returns false).
    bool Keep(const std::string& listPath, const std::string& bytes, TVersionKind kind);

    struct TVersion {
        std::string Path;
        TVersionKind Kind;
    };
    // The file paths of the kept versions of the list, oldest first, with their kind.
    std::vector<TVersion> Versions(const std::string& listPath) const;

    static constexpr size_t kMaxVersions = 8;

private:
    std::string ListFolder(const std::string& listPath) const;

    std::string FFolder;
};

// The version to merge a conflict copy with: walk the history back from just before the earliest
// version whose records equal ours or theirs (from the newest one when neither is there); take the
// first version that was Read or Merged, or that is Written and all of whose records are in both
// ours and theirs (a version with one side's own additions would make the other side look like it
// deleted them). records(i) gives version i's records. -1 when there is none: merge with an empty
// base.
int32_t ChooseBase(const std::vector<TVersionKind>& kinds,
    const std::function<std::vector<TTodoItem>(int32_t)>& records, const std::vector<TTodoItem>& ours,
    const std::vector<TTodoItem>& theirs);
