#include "Errors.h"
#include "FileBytes.h"
#include "ListFileHistory.h"
#include "TempFolder.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Before a save, the file is kept beside itself exactly when the save would lose what the list
// does not hold: a file read only in part, or one that another program changed since. Only the
// latter counts as changed on disk.
TEST(ListFileHistory, KeepsTheFileWhenTheSaveWouldLoseSomething)
{
    struct TCase {
        const char* Name;
        std::function<void(TListFileHistory&, const std::string& path)> Before;
        TKeepReason Reason;
        const char* Kept; // the backup's content
    };
    const auto rewrite = [](const std::string& path, const std::string& bytes) {
        const auto mtime = fs::last_write_time(path);
        WriteBytes(path, bytes);
        fs::last_write_time(path, mtime + std::chrono::seconds(1));
    };
    // Another program writes the same number of bytes over the file's own, within the clock
    // tick, or the second, of the last read or write here: its times stay as they were.
    const auto rewriteInPlace = [](const std::string& path, const std::string& bytes) {
        struct stat before { };
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        const int file = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::pwrite(file, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        ::close(file);
        const timespec times[2] = { before.st_atim, before.st_mtim };
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    // Read or written here, then changed by another program to the bytes a copy must hold.
    const auto read = [](TListFileHistory& h, const std::string& p) { h.Read(p, true); };
    const auto written = [](TListFileHistory& h, const std::string& p) { h.Written(p); };
    const auto changedAfter = [](auto here, auto change, const char* theirs) {
        return [=](TListFileHistory& h, const std::string& p) {
            here(h, p);
            change(p, theirs);
        };
    };
    const std::vector<TCase> cases = {
        { "never read or written here", [](auto&, auto&) {}, TKeepReason::None, nullptr },
        { "read and unchanged", read, TKeepReason::None, nullptr },
        { "read in part", [](auto& h, auto& p) { h.Read(p, false); }, TKeepReason::PartlyRead, "original" },
        { "read in part, then read whole",
            [](auto& h, auto& p) {
                h.Read(p, false);
                h.Read(p, true);
            },
            TKeepReason::None, nullptr },
        { "written and unchanged", written, TKeepReason::None, nullptr },
        { "changed after it was read", changedAfter(read, rewrite, "theirs!!"), TKeepReason::ChangedOnDisk,
            "theirs!!" },
        { "changed after it was written", changedAfter(written, rewrite, "theirs"),
            TKeepReason::ChangedOnDisk, "theirs" },
        { "rewritten in place after it was read, same size and time",
            changedAfter(read, rewriteInPlace, "ORIGINAL"), TKeepReason::ChangedOnDisk, "ORIGINAL" },
        { "rewritten in place after it was written, same size and time",
            changedAfter(written, rewriteInPlace, "0riginal"), TKeepReason::ChangedOnDisk, "0riginal" },
        { "replaced by one of the same size and time",
            [](auto& h, auto& p) {
                h.Read(p, true);
                WriteBytes(p + ".new", "ORIGINAL");
                fs::last_write_time(p + ".new", fs::last_write_time(p));
                fs::rename(p + ".new", p);
            },
            TKeepReason::ChangedOnDisk, "ORIGINAL" },
        { "appeared after it was found missing",
            [](auto& h, auto& p) {
                fs::remove(p);
                h.Read(p, true);
                WriteBytes(p, "new one");
            },
            TKeepReason::ChangedOnDisk, "new one" },
        { "gone before the save",
            [](auto& h, auto& p) {
                h.Read(p, false);
                fs::remove(p);
            },
            TKeepReason::None, nullptr },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        const std::string path = folder / "todo.txt";
        WriteBytes(path, "original");
        TListFileHistory history;
        c.Before(history, path);

        // What the window asks before it reads a changed file again.
        EXPECT_EQ(history.ChangedOnDisk(path), c.Reason == TKeepReason::ChangedOnDisk);
        const TKeptFile kept = history.KeepBeforeSave(path);
        EXPECT_EQ(kept.Reason, c.Reason);
        if (c.Kept) {
            EXPECT_EQ(kept.Backup, path + ".bak");
            EXPECT_EQ(ReadBytes(path + ".bak"), c.Kept);
            // Kept once: the content is safe, so trying the save again keeps nothing more.
            EXPECT_EQ(history.KeepBeforeSave(path).Reason, TKeepReason::None);
        } else {
            EXPECT_EQ(kept.Backup, "");
            EXPECT_FALSE(fs::exists(path + ".bak"));
        }
    }
}

TEST(ListFileHistory, NeverReplacesAnEarlierCopyAndKnowsAFileByAnyName)
{
    TTempFolder folder;
    const std::string path = folder / "todo.txt";
    WriteBytes(path, "original");
    WriteBytes(path + ".bak", "first");
    WriteBytes(path + ".bak.1", "second");
    TListFileHistory history;
    history.Read(folder / "./sub/../todo.txt", false);

    const TKeptFile kept = history.KeepBeforeSave(path);
    EXPECT_EQ(kept.Backup, path + ".bak.2");
    EXPECT_EQ(ReadBytes(path + ".bak.2"), "original");
    EXPECT_EQ(ReadBytes(path + ".bak"), "first");
    EXPECT_EQ(ReadBytes(path + ".bak.1"), "second");
}
