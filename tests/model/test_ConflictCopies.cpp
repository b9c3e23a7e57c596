/*
 * Checks how the copies that sync tools leave beside a list file are recognised. A table drives
 * IsConflictCopyName on bare names without touching the disk, setting accepted forms against near
 * misses. A second test runs FindConflictCopies on a real folder, where the kind of an entry
 * counts as well as its name.
 */
#include "ConflictCopies.h"
#include "FileBytes.h"
#include "TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

struct TNameCase {
    const char* List;
    const char* Candidate;
    bool Copy;
};

// The names the sync tools give their copies, and names that only resemble them.
const TNameCase kNames[] = {
    { "todo.txt", "todo.sync-conflict-20261216-153000-ABCDEF1.txt", true },
    { "todo.txt", "todo.sync-conflict-20261216-153000-7QFXZ2L.txt", true },
    { "todo.list.txt", "todo.list.sync-conflict-20261216-153000-ABCDEF1.txt", true },
    { "todo", "todo.sync-conflict-20261216-153000-ABCDEF1", true },
    { ".todo", ".sync-conflict-20261216-153000-ABCDEF1.todo", true },
    { "todo.txt", "todo (conflicted copy 2026-12-16 153000).txt", true },
    { "todo.txt", "todo (conflicted copy Anna Berg 2026-12-16 153000).txt", true },
    { ".todo", ".todo (conflicted copy 2026-12-16 153000)", true },
    { "todo.txt", "todo_conflict-20261216-153000.txt", true },
    { "todo.txt", "todo_conflict_anna-20261216-153000.txt", true },
    { "todo.txt", "todo (Laptop's conflicted copy 2026-12-16).txt", true },
    { "todo.txt", "todo (Laptop's conflicted copy 2026-12-16) (1).txt", true },
    { "todo.txt", "todo (Laptop's conflicted copy 2026-12-16 (2)).txt", true },
    { "todo.txt", "todo (DESKTOP-UMS014A\xE2\x80\x99s conflicted copy 2026-12-16).txt", true },
    { "todo.txt", "todo.txt", false },
    { "todo.txt", "todo.txt.bak", false },
    { "todo.txt", "todo (1).txt", false },
    { "todo.txt", "other.sync-conflict-20261216-153000-ABCDEF1.txt", false }, // other stem
    { "todo.txt", "todo.sync-conflict-20261216-153000-ABCDEF1.csv", false }, // other extension
    { "todo.txt", "todo.sync-conflict-20261216-153000.txt", false }, // no device
    { "todo.txt", "todo.sync-conflict-2026121-153000-ABCDEF1.txt", false }, // short date
    { "todo.txt", "todo.sync-conflict-20261216-153000-.txt", false },
    { "todo.txt", "todo.sync-conflict-20261216-153000-ABCDEF1.txt.tmp", false },
    { "todo.txt", "todo (conflicted copy 2026-12-16).txt", false }, // no time
    { "todo.txt", "todo (conflicted copy 2026-12-16 153000.txt", false }, // unclosed
    { "todo.txt", "todo (conflicted copy (x) 2026-12-16 153000).txt", false },
    { "todo.txt", "todo.txt (conflicted copy 2026-12-16 153000)", false },
    { "todo.txt", "todo_conflict-20261216.txt", false },
    { "todo.txt", "todo ('s conflicted copy 2026-12-16).txt", false }, // no one's
    { "todo.txt", "todo (Laptop's conflicted copy).txt", false }, // no date
    { "todo.txt", "todo (Laptop's conflicted copy 2026-12-16) (x).txt", false },
    { "todo.txt", "todos (Laptop's conflicted copy 2026-12-16).txt", false },
    { "todo.txt", "xtodo_conflict-20261216-153000.txt", false },
};

TEST(ConflictCopies, KnowsTheSyncToolsNamesAndNothingThatOnlyResemblesThem)
{
    for (const TNameCase& c : kNames)
        EXPECT_EQ(IsConflictCopyName(c.List, c.Candidate), c.Copy) << c.List << " / " << c.Candidate;
}

TEST(ConflictCopies, FindsTheCopiesBesideTheListSortedByName)
{
    TTempFolder folder;
    for (const char* name : { "todo.txt", "todo.sync-conflict-20261216-153000-ABCDEF1.txt",
             "todo (conflicted copy 2026-12-16 153000).txt", "todo (Laptop's conflicted copy 2026-12-16).txt",
             "other (conflicted copy 2026-12-16 153000).txt", "todo.txt.bak" })
        WriteBytes(folder / name, "x");
    // Only regular files: not a folder, not a link.
    std::filesystem::create_directory(folder / "todo_conflict-20261216-153000.txt");
    // The target is an existing regular file and the link's name has an accepted form, so a check
    // that followed links would wrongly list it. Its time differs from the folder's above because
    // two entries cannot share a name.
    std::filesystem::create_symlink(folder / "todo.txt", folder / "todo_conflict-20261216-160000.txt");
    EXPECT_EQ(FindConflictCopies(folder / "todo.txt"),
        (std::vector<std::string> { folder / "todo (Laptop's conflicted copy 2026-12-16).txt",
            folder / "todo (conflicted copy 2026-12-16 153000).txt",
            folder / "todo.sync-conflict-20261216-153000-ABCDEF1.txt" }));
    // The folder "missing" is not created here: a list in a folder that does not exist gives an
    // empty result, not an exception.
    EXPECT_TRUE(FindConflictCopies(folder / "missing/todo.txt").empty());
}

} // namespace
