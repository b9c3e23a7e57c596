#include "FileBytes.h"
#include "ListFile.h"
#include "ListSync.h"
#include "TempFolder.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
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
    // The merge's own cases read what other writers left at once; waiting for a file to be
    // still has tests of its own.
    ListSyncTest() { Sync.WaitForStillFiles(std::chrono::milliseconds(0)); }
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

// Two desktops on one list each add an item within a second, both starting as the same new-item
// text, and rename and describe it; the second renames its own while its save brings in the
// first one's rename. Whether or not the second saw the first one's new item before adding its
// own, every typed name and description ends in the file, once.
TEST_F(ListSyncTest, TwoDesktopsAddingAnItemEachKeepEveryTypedName)
{
    for (const bool twoSawOnesItem : { true, false }) {
        SCOPED_TRACE(twoSawOnesItem ? "desktop two had read desktop one's new item" : "both added at once");
        TTempFolder folder;
        const std::string path = folder / "todo.txt";
        WriteBytes(path, kHeader + Record("Call Anna") + Record("Pay rent"));
        TListSync oneSync(Dates(), folder / "one"), twoSync(Dates(), folder / "two");
        oneSync.WaitForStillFiles(std::chrono::milliseconds(0));
        twoSync.WaitForStillFiles(std::chrono::milliseconds(0));
        const auto load = [&](TListSync& sync) {
            TTodoList list;
            EXPECT_EQ(LoadFromFile(list, path, Dates()), TLoadResult::Loaded);
            sync.Loaded(path, list, true);
            return list;
        };
        // A save as the window takes it: the list it gave, or the merged one.
        const auto save = [&](TListSync& sync, TTodoList& list, bool own) {
            TSyncResult result = sync.Save(path, list, own);
            if (result.List)
                list = *result.List;
        };
        const auto addNew = [](TTodoList& list) {
            list.CreateItem("<<new>>", "<<extra>").StartDate = EncodeDate(2026, 12, 16);
            return list.Count() - 1;
        };
        TTodoList one = load(oneSync), two = load(twoSync);

        const int32_t oneNew = addNew(one);
        int32_t twoNew = -1;
        if (!twoSawOnesItem)
            twoNew = addNew(two);
        save(oneSync, one, true);
        if (twoSawOnesItem) {
            save(twoSync, two, false); // the file changed; nothing of its own yet
            ASSERT_EQ(two.Count(), 3);
            twoNew = addNew(two);
        }
        one.Item(oneNew).Subject = "From desktop one (1)";
        one.Item(oneNew).Description = "first";
        save(oneSync, one, true);

        // Desktop two's save runs with its new item as it was; meanwhile the user renames it.
        const TTodoList saved = two;
        const int32_t twoID = two.Item(twoNew).ID;
        two.Item(twoNew).Subject = "From desktop two (1)";
        two.Item(twoNew).Description = "second";
        const TSyncResult running = twoSync.Save(path, saved, true);
        ASSERT_TRUE(running.List);
        TRenamedIDs renamed;
        two = MergeIntoList(saved, two, *running.List, &renamed);
        twoSync.RenameIDs(renamed);
        EXPECT_EQ(two.Item(two.IndexOfID(twoID)).Subject, "From desktop two (1)");
        save(twoSync, two, true);
        save(oneSync, one, false);

        // Where two additions at one place go is the merge's fixed order; what they hold is typed.
        const auto contents = [](const TTodoList& list) {
            std::map<std::string, std::string> descriptions;
            for (const TTodoItem& item : list.Items())
                descriptions[item.Subject] += item.Description + ";";
            return descriptions;
        };
        const std::map<std::string, std::string> expected { { "Call Anna", ";" }, { "Pay rent", ";" },
            { "From desktop one (1)", "first;" }, { "From desktop two (1)", "second;" } };
        TTodoList file;
        LoadFromFile(file, path, Dates());
        EXPECT_EQ(contents(file), expected);
        EXPECT_EQ(contents(one), expected);
    }
}

// Another program writing the file in steps (in place, a moment apart) is not read half-way: the
// save waits until the file has stayed as it is, longer while it keeps changing, and writes
// nothing meanwhile; then the whole version is merged.
TEST_F(ListSyncTest, AFileBeingWrittenIsReadOnlyOnceItIsStill)
{
    auto now = std::chrono::steady_clock::time_point();
    Sync.WaitForStillFiles(TListSync::kStill, [&now] { return now; });
    WriteBytes(Path, kHeader + Record("A") + Record("B") + Record("C"));
    TTodoList list = Load();
    list.Item(0).Completed = true;
    const std::string whole = kHeader + Record("B", "edited") + Record("C") + Record("New");
    // Written in place: the start of the new version over the old bytes, the rest a moment later.
    WriteBytes(Path, whole.substr(0, 70));

    TSyncResult result = Sync.Save(Path, list, true);
    EXPECT_TRUE(result.Waiting);
    EXPECT_EQ(result.RetryMs, TListSync::kStill.count());
    EXPECT_FALSE(result.Written);
    EXPECT_EQ(ReadBytes(Path), whole.substr(0, 70));

    now += std::chrono::milliseconds(500);
    WriteBytes(Path, whole);
    now += TListSync::kStill;
    result = Sync.Save(Path, list, true);
    EXPECT_TRUE(result.Waiting) << "changed while waited for: it waits longer";
    EXPECT_GT(result.RetryMs, 0);

    now += std::chrono::milliseconds(result.RetryMs);
    result = Sync.Save(Path, list, true);
    EXPECT_FALSE(result.Waiting);
    EXPECT_TRUE(result.Written);
    // A, deleted there and ticked here, stays with the tick.
    EXPECT_EQ(SubjectsIn(Path), (std::vector<std::string> { "A+x", "B", "C", "New" }));
    EXPECT_FALSE(fs::exists(Path + ".bak"));

    // The closing steps wait for a changing file a moment at most, then save.
    list = *result.List;
    list.Item(1).Completed = true;
    Rewrite(Path,
        kHeader + Record("A", "", true) + Record("B", "edited") + Record("C") + Record("New")
            + Record("Later"));
    result = Sync.Save(Path, list, true, false);
    EXPECT_TRUE(result.Written);
    EXPECT_EQ(SubjectsIn(Path), (std::vector<std::string> { "A+x", "B+x", "C", "New", "Later" }));
}

// An empty file is never a version of a list: one found where the list was is not merged (which
// would delete every item) but written again; an empty or unreadable conflict copy stays where
// it is, told once with its name and why.
TEST_F(ListSyncTest, EmptyFilesAreNoVersionsOfTheList)
{
    WriteBytes(Path, kHeader + Record("A") + Record("B"));
    TTodoList list = Load();
    list.Item(1).Completed = true;
    WriteBytes(Path, "");

    TSyncResult result = Sync.Save(Path, list, true);
    EXPECT_TRUE(result.Written);
    EXPECT_FALSE(result.List);
    EXPECT_EQ(SubjectsIn(Path), (std::vector<std::string> { "A", "B+x" }));
    ASSERT_EQ(result.Notices.size(), 1u);
    EXPECT_NE(result.Notices[0].find("found empty"), std::string::npos);
    EXPECT_FALSE(fs::exists(Path + ".bak"));

    const std::string empty = Folder / "todo (conflicted copy 2026-12-16 153000).txt";
    const std::string binary = Folder / "todo.sync-conflict-20261216-153000-ABCDEF1.txt";
    WriteBytes(empty, "");
    WriteBytes(binary,
        std::string("\x7f"
                    "ELF\0\0\x01",
            7));
    result = Sync.Save(Path, list, false);
    EXPECT_FALSE(result.Written);
    EXPECT_FALSE(result.List);
    ASSERT_EQ(result.Notices.size(), 2u);
    std::sort(result.Notices.begin(), result.Notices.end());
    EXPECT_NE(result.Notices[0].find("\"todo (conflicted copy 2026-12-16 153000).txt\" was left where it is"),
        std::string::npos);
    EXPECT_NE(result.Notices[0].find("it is empty"), std::string::npos);
    EXPECT_NE(result.Notices[1].find("todo.sync-conflict-20261216-153000-ABCDEF1.txt"), std::string::npos);
    EXPECT_TRUE(fs::exists(empty));
    EXPECT_TRUE(fs::exists(binary));
    EXPECT_TRUE(Sync.Save(Path, list, false).Notices.empty()) << "told once";
    EXPECT_EQ(SubjectsIn(Path), (std::vector<std::string> { "A", "B+x" }));
}

// Another version that lacks most of the list (a header-only conflict copy, a file cut down
// elsewhere) is not taken silently while the list holds a change: nothing is written until the
// user answers, and what the user keeps stays in the list; deletions the user makes here are
// saved as they are.
TEST_F(ListSyncTest, MostOfTheListGoneByAnotherVersionIsAskedAbout)
{
    struct TCase {
        const char* Name;
        bool ByCopy;
        bool DeleteThem;
        std::vector<std::string> Expected;
    };
    // B, ticked here, stays whatever the answer: changed here, deleted there.
    const std::vector<TCase> cases = {
        { "a file cut down, kept", false, false, { "A+x", "B+x", "C", "D", "E", "F", "New" } },
        { "a file cut down, deleted", false, true, { "A+x", "B+x", "New" } },
        { "a header-only conflict copy, kept", true, false, { "A+x", "B+x", "C", "D", "E", "F" } },
        { "a header-only conflict copy, deleted", true, true, { "A+x", "B+x" } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        const std::string path = folder / "todo.txt";
        TListSync sync(Dates(), folder / "state");
        sync.WaitForStillFiles(std::chrono::milliseconds(0));
        WriteBytes(path,
            kHeader + Record("A") + Record("B") + Record("C") + Record("D") + Record("E") + Record("F"));
        TTodoList list;
        LoadFromFile(list, path, Dates());
        sync.Loaded(path, list, true);
        // A change of the user's saved first: the copy then grew from the version before it.
        list.Item(0).Completed = true;
        ASSERT_TRUE(sync.Save(path, list, true).Written);
        const std::string copy = folder / "todo.sync-conflict-20261216-153000-ABCDEF1.txt";
        if (c.ByCopy)
            WriteBytes(copy, kHeader);
        else
            Rewrite(path, kHeader + Record("A", "", true) + Record("New"));
        const std::string version = ReadBytes(path);
        list.Item(1).Completed = true;

        TSyncResult result = sync.Save(path, list, true);
        EXPECT_EQ(result.WouldDelete, (std::vector<std::string> { "C", "D", "E", "F" }));
        EXPECT_FALSE(result.Written);
        EXPECT_FALSE(result.List);
        EXPECT_EQ(ReadBytes(path), version);
        EXPECT_EQ(sync.Save(path, list, true).WouldDelete.size(), 4u) << "asked again";

        sync.AnswerDeletion(c.DeleteThem);
        result = sync.Save(path, list, true);
        EXPECT_TRUE(result.WouldDelete.empty());
        EXPECT_EQ(SubjectsIn(path), c.Expected);
        EXPECT_FALSE(fs::exists(copy));
    }

    // Deleted by the user here: saved as it is, nothing asked.
    WriteBytes(Path, kHeader + Record("A") + Record("B") + Record("C") + Record("D") + Record("E"));
    TTodoList list = Load();
    while (list.Count() > 1)
        list.RemoveAt(1);
    const TSyncResult result = Sync.Save(Path, list, true);
    EXPECT_TRUE(result.WouldDelete.empty());
    EXPECT_EQ(SubjectsIn(Path), (std::vector<std::string> { "A" }));
}

// A conflict copy with no kept version it grew from is merged with nothing for a base: what either
// side holds is kept (an item the copy lacks is not taken as deleted), and the items both hold
// are one item each.
TEST_F(ListSyncTest, AConflictCopyWithNoKnownBaseDeletesNothing)
{
    TListSync sync(Dates(), ""); // keeps no versions
    sync.WaitForStillFiles(std::chrono::milliseconds(0));
    WriteBytes(Path, kHeader + Record("A") + Record("B") + Record("C"));
    TTodoList list;
    LoadFromFile(list, Path, Dates());
    sync.Loaded(Path, list, true);
    WriteBytes(
        Folder / "todo.sync-conflict-20261216-153000-ABCDEF1.txt", kHeader + Record("A") + Record("X"));

    const TSyncResult result = sync.Save(Path, list, false);
    EXPECT_TRUE(result.Written);
    std::vector<std::string> subjects = SubjectsIn(Path);
    std::sort(subjects.begin(), subjects.end());
    EXPECT_EQ(subjects, (std::vector<std::string> { "A", "B", "C", "X" }));
}

// An item replaced in its place by another writer's item is that item renamed when the writer had
// it (read from the file here before), and another item when only this program ever wrote it (an
// editor that had the file open since before saves its own new item there).
TEST_F(ListSyncTest, AnItemReplacedInPlaceIsRenamedOnlyWhereTheOtherWriterHadIt)
{
    // Had it: loaded from the file; renamed and described there, ticked here.
    WriteBytes(Path, kHeader + Record("Call Anna") + Record("Pay rent") + Record("Water plants"));
    TTodoList list = Load();
    list.Item(1).Completed = true;
    Rewrite(Path, kHeader + Record("Call Anna") + Record("Rent due", "by Friday") + Record("Water plants"));
    ASSERT_TRUE(Sync.Save(Path, list, true).Written);
    EXPECT_EQ(SubjectsIn(Path), (std::vector<std::string> { "Call Anna", "Rent due+x", "Water plants" }));

    // Never had it: added and saved here, then described here while an editor wrote its own item
    // over it from the version before.
    TListSync sync(Dates(), Folder / "other");
    sync.WaitForStillFiles(std::chrono::milliseconds(0));
    WriteBytes(Path, kHeader + Record("Old item"));
    TTodoList mine;
    LoadFromFile(mine, Path, Dates());
    sync.Loaded(Path, mine, true);
    mine.CreateItem("<<new>>", "").StartDate = EncodeDate(2026, 12, 16);
    ASSERT_TRUE(sync.Save(Path, mine, true).Written);
    mine.Item(1).Description = "Added here";
    Rewrite(Path, kHeader + Record("Old item") + Record("Another program's item"));
    ASSERT_TRUE(sync.Save(Path, mine, true).Written);
    TTodoList file;
    LoadFromFile(file, Path, Dates());
    std::vector<std::string> items;
    for (const TTodoItem& item : file.Items())
        items.push_back(item.Subject + ":" + item.Description);
    EXPECT_EQ(
        items, (std::vector<std::string> { "Old item:", "<<new>>:Added here", "Another program's item:" }));
}
