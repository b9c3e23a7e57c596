#pragma once

#include "atodoitem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class TVersionKind {
    Read, // read from the file, as another writer left it
    Written, // written from the user's own edits
    Merged, // written as the merge of the list with another writer's version
};

// A few recent versions of each list file this program read or wrote, kept in a folder of its
// own outside the list's folder (never where a sync tool would carry them): the versions a
// sync tool's conflict copy is merged with.
class TListVersions {
public:
    struct TVersion {
        std::string Path;
        TVersionKind Kind;
    };

    // folder: made on demand, for the user alone.
    explicit TListVersions(std::string folder);

    // Keeps bytes as the newest version of the list at listPath (an absolute path), unless the
    // newest kept one holds the same bytes and kind; the oldest go beyond the most kept. False
    // when it could not be kept: there are only fewer versions to merge with then.
    bool Keep(const std::string& listPath, const std::string& bytes, TVersionKind kind);
    // The kept versions of the list, oldest first.
    std::vector<TVersion> Versions(const std::string& listPath) const;

    static constexpr size_t kMostKept = 8;

private:
    std::string FolderOf(const std::string& listPath) const;

    std::string FFolder;
};

// The version to merge a conflict copy with, by its place in versions (oldest first), or -1 for
// none (an empty base). It is the last version both sides are likely to have had: going back
// from just before the first version that holds ours or theirs (from the newest when neither
// is there), the first that was read or merged, or that was written here and all of whose
// items are in both (a version with one side's own additions would make the other side look as
// if it deleted them).
int32_t ChooseBase(const std::vector<TVersionKind>& kinds,
    const std::function<std::vector<TTodoItem>(int32_t)>& records, const std::vector<TTodoItem>& ours,
    const std::vector<TTodoItem>& theirs);
