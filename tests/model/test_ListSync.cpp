#include "FileBytes.h"
#include "ListFile.h"
#include "ListSync.h"
#include "TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

// One list file, the window's list and other writers, through the save that merges.

namespace fs = std::filesystem;

namespace {

const std::string kHeader = "\"SUBJECT\",\"START DATE\",\"DESCRIPTION\",\"COMPLETED\"\r\n";

TDateText Dates()
{
    const TDateTime now = EncodeDate(2026, 12, 16) + 0.5;
    return TDateText({}, [now] { return now; });
}

std::string Record(const std::string& subject, const std::string& description = "", bool completed = false)
{
    return "\"" + subject + "\",\"12/16/26\",\"" + description + "\",\"" + (completed ? "x" : "") + "\"\r\n";
}

// As another program writes it: beside the file, then renamed over it.
void Rewrite(const std::string& path, const std::string& content)
{
    WriteBytes(path + ".part", content);
    fs::rename(path + ".part", path);
}

std::vector<std::string> SubjectsIn(const std::string& path)
{
    TTodoList list;
    LoadFromFile(list, path, Dates());
    std::vector<std::string> subjects;
    for (const TTodoItem& item : list.Items())
        subjects.push_back(item.Subject + (item.Completed ? "+x" : ""));
    return subjects;
}

class ListSyncTest : public testing::Test {
protected:
    // The window's start: the file as it is now, loaded.
    TTodoList Load()
    {
        TTodoList list;
        const TLoadResult read = LoadFromFile(list, Path, Dates());
        Sync.Loaded(Path, list, read == TLoadResult::Loaded || read == TLoadResult::NoFile);
        return list;
    }

    TTempFolder Folder;
    std::string Path = Folder / "todo.txt";
    TListSync Sync { Dates(), Folder / "state" };
};

} // namespace

// Another writer's change and the window's own both end up in the file, with no copy aside,
// and the window is given the merged list with its own items' IDs.
TEST_F(ListSyncTest, AnOutsideRewriteIsMergedWithTheListsOwnChange)
{
    WriteBytes(Path, kHeader + Record("A") + Record("B"));
    TTodoList list = Load();
    list.CreateItem("Mine", "").StartDate = EncodeDate(2026, 12, 16);
    const int32_t mine = list.Item(2).ID;
    list.Item(0).Completed = true;
    Rewrite(Path, kHeader + Record("A") + Record("B", "edited") + Record("Theirs"));

    const TSyncResult result = Sync.Save(Path, list, true);
    EXPECT_TRUE(result.Written);
    ASSERT_TRUE(result.List);
    EXPECT_EQ(SubjectsIn(Path), (std::vector<std::string> { "A+x", "B", "Mine", "Theirs" }));
    EXPECT_EQ(result.List->Item(result.List->IndexOfID(mine)).Subject, "Mine");
    EXPECT_EQ(result.Conflicts, 0);
    EXPECT_FALSE(fs::exists(Path + ".bak"));
}

// A save that would write the bytes the file holds writes nothing: a sync tool sees no new
// version. A byte-order mark before them, which a save keeps, is no change either.
TEST_F(ListSyncTest, AnUnchangedListIsNotWrittenAgain)
{
    for (const std::string mark : { "", "\xEF\xBB\xBF" }) {
        SCOPED_TRACE(mark.empty() ? "without a byte-order mark" : "with a byte-order mark");
        TListSync sync { Dates(), Folder / "state" };
        const std::string content = mark + kHeader + Record("A") + Record("B");
        WriteBytes(Path, content);
        TTodoList list;
        sync.Loaded(Path, list, LoadFromFile(list, Path, Dates()) == TLoadResult::Loaded);
        struct stat before { };
        ASSERT_EQ(::stat(Path.c_str(), &before), 0);

        const TSyncResult result = sync.Save(Path, list, true);
        EXPECT_FALSE(result.Written);
        struct stat after { };
        ASSERT_EQ(::stat(Path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(ReadBytes(Path), content);

        // Removed meanwhile: the next save writes the list again.
        fs::remove(Path);
        EXPECT_TRUE(sync.Save(Path, list, true).Written);
        EXPECT_EQ(ReadBytes(Path), kHeader + Record("A") + Record("B"));
    }
}

// No file at start (a share not mounted yet): what appears later is merged with what the user
// added meanwhile, even after the window wrote its own items first.
TEST_F(ListSyncTest, AListThatAppearsLaterIsMergedNeverOverwritten)
{
    TTodoList list = Load();
    list.CreateItem("Typed early", "").StartDate = EncodeDate(2026, 12, 16);
    ASSERT_TRUE(Sync.Save(Path, list, true).Written);
    Rewrite(Path, kHeader + Record("Old 1") + Record("Old 2"));
    list.CreateItem("Typed later", "").StartDate = EncodeDate(2026, 12, 16);

    Sync.Save(Path, list, true);
    const std::vector<std::string> subjects = SubjectsIn(Path);
    EXPECT_EQ(subjects.size(), 4u);
    EXPECT_NE(std::find(subjects.begin(), subjects.end(), "Typed early"), subjects.end());
    EXPECT_NE(std::find(subjects.begin(), subjects.end(), "Old 1"), subjects.end());
    EXPECT_NE(std::find(subjects.begin(), subjects.end(), "Old 2"), subjects.end());
    EXPECT_NE(std::find(subjects.begin(), subjects.end(), "Typed later"), subjects.end());
    EXPECT_FALSE(fs::exists(Path + ".bak"));
}

// Without changes of its own the list only reads what another writer saved, and writes nothing.
TEST_F(ListSyncTest, WithoutOwnChangesAChangedFileIsOnlyRead)
{
    WriteBytes(Path, kHeader + Record("A"));
    TTodoList list = Load();
    const std::string theirs = kHeader + Record("A", "", true) + Record("New");
    Rewrite(Path, theirs);

    const TSyncResult result = Sync.Save(Path, list, false);
    EXPECT_FALSE(result.Written);
    ASSERT_TRUE(result.List);
    EXPECT_EQ(result.List->Count(), 2);
    EXPECT_EQ(ReadBytes(Path), theirs);
    EXPECT_FALSE(Sync.Save(Path, *result.List, false).List);
}

// A sync tool's conflict copy is merged in with the last version both sides had, then removed;
// the two sides' additions and one side's deletion all hold.
TEST_F(ListSyncTest, ASyncToolsConflictCopyIsMergedAndRemoved)
{
    WriteBytes(Path, kHeader + Record("Old") + Record("Shared"));
    TTodoList list = Load();
    // Here: one item added and saved.
    list.CreateItem("Here", "").StartDate = EncodeDate(2026, 12, 16);
    ASSERT_TRUE(Sync.Save(Path, list, true).Written);
    // The other computer deleted Old and added There; its version won, ours became the copy.
    const std::string copy = Folder / "todo.sync-conflict-20261216-153000-ABCDEF1.txt";
    fs::rename(Path, copy);
    Rewrite(Path, kHeader + Record("Shared") + Record("There"));

    const TSyncResult result = Sync.Save(Path, list, false);
    EXPECT_TRUE(result.Written);
    EXPECT_EQ(result.MergedCopies, std::vector<std::string> { copy });
    EXPECT_FALSE(fs::exists(copy));
    const std::vector<std::string> subjects = SubjectsIn(Path);
    EXPECT_EQ(std::count(subjects.begin(), subjects.end(), "Here"), 1);
    EXPECT_EQ(std::count(subjects.begin(), subjects.end(), "There"), 1);
    EXPECT_EQ(std::count(subjects.begin(), subjects.end(), "Shared"), 1);
    EXPECT_EQ(std::count(subjects.begin(), subjects.end(), "Old"), 0);
}

// A file that another writer left unreadable is not merged: it is kept aside, as before.
TEST_F(ListSyncTest, AnUnreadableOutsideVersionIsKeptAsideBeforeTheSave)
{
    WriteBytes(Path, kHeader + Record("A"));
    TTodoList list = Load();
    list.Item(0).Completed = true;
    const std::string broken = kHeader + Record("A") + "\"cut short,\"12/";
    Rewrite(Path, broken);

    const TSyncResult result = Sync.Save(Path, list, true);
    EXPECT_TRUE(result.Written);
    EXPECT_EQ(result.Kept.Reason, TKeepReason::ChangedOnDisk);
    EXPECT_EQ(ReadBytes(result.Kept.Backup), broken);
    EXPECT_EQ(SubjectsIn(Path), (std::vector<std::string> { "A+x" }));
}
