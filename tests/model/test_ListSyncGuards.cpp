#include "FileBytes.h"
#include "ListFile.h"
#include "ListSync.h"
#include "TempFolder.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

// The save's guards against needless writes, with another writer changing the file between the
// window's read and its save.

namespace fs = std::filesystem;

namespace {

const std::string kListHeader = "\"SUBJECT\",\"START DATE\",\"DESCRIPTION\",\"COMPLETED\"\r\n";

TDateText GuardDates()
{
    const TDateTime now = EncodeDate(2026, 12, 16) + 0.5;
    return TDateText({}, [now] { return now; });
}

std::string Line(const std::string& subject, const std::string& description = "")
{
    return "\"" + subject + "\",\"12/16/26\",\"" + description + "\",\"\"\r\n";
}

} // namespace

// The file already holds exactly the bytes the save would write, though not the version this
// save last read or wrote: nothing is written, so the file stays as it is and no new version goes
// round a sync tool (where it could win over a real change made elsewhere).
TEST(ListSyncGuards, AFileThatAlreadyHoldsTheListsBytesIsNotWrittenAgain)
{
    const std::string bytes = kListHeader + Line("A") + Line("B", "two");
    // The list as the window holds it: read from an equal file elsewhere.
    TTempFolder folder;
    const std::string elsewhere = folder / "elsewhere.txt";
    WriteBytes(elsewhere, bytes);
    TTodoList list;
    ASSERT_EQ(LoadFromFile(list, elsewhere, GuardDates()), TLoadResult::Loaded);
    ASSERT_EQ(ListFileText(list, GuardDates()), bytes);

    const std::vector<std::pair<const char*, std::function<void(TListSync&, const std::string&)>>> cases = {
        // Saved (as) over a file this run never read.
        { "a path never read", [](TListSync&, const std::string&) {} },
        // Read with one item less; then another writer (the same change made on a second
        // desktop, a sync tool) brought it to what the window holds.
        { "brought to the list's bytes by another writer",
            [&](TListSync& sync, const std::string& path) {
                WriteBytes(path, kListHeader + Line("A"));
                TTodoList before;
                ASSERT_EQ(LoadFromFile(before, path, GuardDates()), TLoadResult::Loaded);
                sync.Loaded(path, before, true);
            } },
    };
    for (const auto& [what, prepare] : cases) {
        SCOPED_TRACE(what);
        TTempFolder here;
        const std::string path = here / "todo.txt";
        TListSync sync(GuardDates(), here / "state");
        prepare(sync, path);
        WriteBytes(path + ".part", bytes);
        fs::rename(path + ".part", path);
        struct stat before { };
        ASSERT_EQ(::stat(path.c_str(), &before), 0);

        const TSyncResult result = sync.Save(path, list, true);
        EXPECT_FALSE(result.Written);
        struct stat after { };
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(ReadBytes(path), bytes);
    }
}
