/*
 * Saves lists into a temporary folder and compares the bytes, permission bits and folder entries
 * that result with what a save must leave. Expected bytes come from literal records after kHeader
 * or from ListFileText, and one fixed clock serves saving, loading and comparing. Saves meant to
 * fail or to be killed run in child processes, and the parent then examines the files they left.
 * The last test touches no file: it checks how errno values become the codes and words that failed
 * saves report.
 */
#include "ChildFailure.h"
#include "Errors.h"
#include "FileBytes.h"
#include "FolderEntries.h"
#include "ListFile.h"
#include "TempFolder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace {

const std::string kHeader = "\"SUBJECT\",\"START DATE\",\"DESCRIPTION\",\"COMPLETED\"\r\n";

// Fixes the clock at noon on 15 June 2003, so nothing that depends on the current day can vary
// between runs.
TDateText Dates()
{
    const TDateTime now = EncodeDate(2003, 6, 15) + 0.5;
    return TDateText({}, [now] { return now; });
}

void Add(TTodoList& list, const std::string& subject, const std::string& description, TDateTime start,
    bool completed = false)
{
    TTodoItem& item = list.CreateItem(subject, description);
    item.StartDate = start;
    item.Completed = completed;
}

// A list whose file is size bytes or a little more.
TTodoList ListOfSize(size_t size, char fill)
{
    TTodoList list;
    const std::string description(200, fill);
    // Counts each record as 230 bytes, 200 of description and 30 for the rest. A size of 10 gives
    // one item, as 0 < 10 but 230 is not; 200000 gives 870.
    while (list.Count() * (description.size() + 30) < size)
        Add(list, "item " + std::to_string(list.Count()), description, EncodeDate(2003, 3, 14));
    return list;
}

// stat follows links, so this is the mode of the file a link leads to. The mask drops the file
// type and keeps the setuid, setgid and sticky bits with the permissions.
mode_t Mode(const std::string& path)
{
    struct stat status { };
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

} // namespace

TEST(SaveToFile, WritesTheRecordLayoutAndReadsItBack)
{
    TTodoList list;
    Add(list, "Call Anna", "one\r\ntwo\r\n\r\nfour", EncodeDate(2003, 3, 14) + 14.5 / 24, true);
    Add(list, "", "no subject: not written", EncodeDate(2003, 3, 14));
    // \xE9 is one byte, which must reach the file unconverted; the escape ends at the t, as that
    // is no hex digit.
    Add(list, "say \"hi\"", "\xE9t\xE9, \"a\" b", EncodeDate(2026, 12, 16));
    // The quote and comma after "no" look like the end of a field, but no quote opens a next one
    // there.
    Add(list, "s", "he said \"no\",then left", EncodeDate(2003, 3, 15));
    TTempFolder folder;
    const std::string path = folder / "todo.txt";
    SaveToFile(list, path, Dates());

    // Inner quotes are not doubled and line breaks stay raw, so a record can span lines.
    EXPECT_EQ(ReadBytes(path),
        kHeader + "\"Call Anna\",\"3/14/03\",\"one\r\ntwo\r\n\r\nfour\",\"x\"\r\n"
            + "\"say \"hi\"\",\"12/16/26\",\"\xE9t\xE9, \"a\" b\",\"\"\r\n"
            + "\"s\",\"3/15/03\",\"he said \"no\",then left\",\"\"\r\n");

    TTodoList loaded;
    ASSERT_EQ(LoadFromFile(loaded, path, Dates()), TLoadResult::Loaded);
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded.Item(0).Description, "one\r\ntwo\r\n\r\nfour");
    EXPECT_EQ(loaded.Item(0).StartDate, EncodeDate(2003, 3, 14)); // the time of day is gone
    EXPECT_TRUE(loaded.Item(0).Completed);
    EXPECT_EQ(loaded.Item(1).Subject, "say \"hi\""); // a closing double quote survives
    EXPECT_EQ(loaded.Item(1).Description, "\xE9t\xE9, \"a\" b");
    EXPECT_EQ(loaded.Item(2).Description, "he said \"no\",then left");
    EXPECT_FALSE(loaded.Item(2).Completed);
}

// A large list is written in pieces; together they are exactly the list's text.
TEST(SaveToFile, ALargeListIsWrittenWhole)
{
    TTempFolder folder;
    const TTodoList list = ListOfSize(5 << 20, 'z');
    SaveToFile(list, folder / "large.txt", Dates());
    const std::string bytes = ReadBytes(folder / "large.txt");
    EXPECT_GT(bytes.size(), size_t { 4 } << 20);
    // Compared as a plain bool: EXPECT_EQ would print megabytes of text on a mismatch.
    EXPECT_TRUE(bytes == ListFileText(list, Dates()));
}

TEST(SaveToFile, AnEmptyListIsTheHeaderAndAnEmptyPathWritesNothing)
{
    TTempFolder folder;
    SaveToFile(TTodoList(), folder / "empty.txt", Dates());
    EXPECT_EQ(ReadBytes(folder / "empty.txt"), kHeader);
    SaveToFile(ListOfSize(100, 'a'), "", Dates());
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string> { "empty.txt" });
}

// The replaced file keeps what the user set up: its permission bits, or a symbolic link to it.
TEST(SaveToFile, KeepsModeAndLinksAndGivesNewFilesTheUsualMode)
{
    TTempFolder folder;
    const std::string path = folder / "todo.txt";
    // The umask belongs to the whole process, so the old one is put back after the loop. With 027
    // a new file gets 0666 less those bits, 0640.
    const mode_t oldMask = ::umask(027);
    SaveToFile(ListOfSize(10, 'a'), path, Dates());
    EXPECT_EQ(Mode(path), 0640u);
    // Bits the umask would take from a new file, and the setgid bit, stay too.
    ::umask(022);
    // Under umask 022 a new file would get 0644, so none of these modes can come about unless the
    // old file's is carried over.
    for (const mode_t mode : { 0604, 0664, 02664 }) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        SaveToFile(ListOfSize(10, 'b'), path, Dates());
        EXPECT_EQ(Mode(path), mode) << std::oct << mode;
    }
    ::umask(oldMask);

    // The target is relative to the link's own folder, not to the working directory.
    ASSERT_EQ(::symlink("todo.txt", (folder / "link.txt").c_str()), 0);
    SaveToFile(TTodoList(), folder / "link.txt", Dates());
    struct stat status { };
    // lstat looks at the link itself; stat would show the file behind it.
    ASSERT_EQ(::lstat((folder / "link.txt").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(ReadBytes(path), kHeader);
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string> { "link.txt", "todo.txt" }));

    // A link to a file not made yet, through a second link: the file is made where they lead.
    ASSERT_EQ(::symlink("later/new.txt", (folder / "second.txt").c_str()), 0);
    ASSERT_EQ(::symlink("second.txt", (folder / "first.txt").c_str()), 0);
    ASSERT_EQ(::mkdir((folder / "later").c_str(), 0755), 0);
    SaveToFile(TTodoList(), folder / "first.txt", Dates());
    for (const char* link : { "first.txt", "second.txt" }) {
        ASSERT_EQ(::lstat((folder / link).c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << link;
    }
    EXPECT_EQ(ReadBytes(folder / "later/new.txt"), kHeader);
}

struct SaveFault {
    const char* name;
    std::string path; // where the save goes
    int code;
    const char* message; // the table's, before the path
    const char* reason; // the system's, after it
    // Root passes permission checks, so these rows must give up its rights first.
    bool asNobody = false;
    bool fileSizeLimit = false;
};

// Faults that hold for root too. Each says the table's words, the path and the system's reason;
// after each, the old list is exactly as it was and no temporary file is left behind.
TEST(SaveToFile, AFailedSaveLeavesTheOldFileUntouched)
{
    TTempFolder folder;
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    const std::string locked = folder / "locked";
    const std::string open = folder / "open";
    for (const std::string& sub : { locked, open })
        ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);

    const std::string oldBytes = kHeader + "\"old\",\"3/14/03\",\"keep me\",\"\"\r\n";
    for (const std::string& sub : { folder.Path(), locked, open })
        WriteBytes(sub + "/todo.txt", oldBytes);
    WriteBytes(folder / "plain", "a file, not a folder");

    const SaveFault faults[] = {
        { "file size limit", folder / "todo.txt", 101, "Disk full", "File too large", false, true },
        { "folder is a file", folder / "plain/todo.txt", 3, "Invalid filename", "Not a directory" },
        { "path is a folder", open, 3, "Invalid filename", "Is a directory" },
        { "folder not writable", locked + "/todo.txt", 5, "File access denied", "Permission denied", true },
        { "file not writable", open + "/todo.txt", 5, "File access denied", "Permission denied", true },
    };
    const TTodoList list = ListOfSize(200000, 'n');
    for (const SaveFault& fault : faults) {
        const ChildFailure failure = FailureInChild([&] {
            if (fault.fileSizeLimit) {
                // By default SIGXFSZ kills the process at the limit. Ignored, it lets the write
                // fail with EFBIG, which the save can report. The list's file would be about three
                // times the 64 KiB allowed.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit { 64 * 1024, 64 * 1024 };
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (fault.asNobody)
                DropRoot();
            SaveToFile(list, fault.path, Dates());
        });
        EXPECT_TRUE(failure.ExitedNormally) << fault.name;
        EXPECT_EQ(failure.Code, fault.code) << fault.name << ": " << failure.Message;
        EXPECT_EQ(
            failure.Message, std::string(fault.message) + ": '" + fault.path + "' (" + fault.reason + ")")
            << fault.name;
    }
    for (const std::string& sub : { folder.Path(), locked, open })
        EXPECT_EQ(ReadBytes(sub + "/todo.txt"), oldBytes) << sub;
    EXPECT_EQ(
        FolderEntries(folder.Path()), (std::vector<std::string> { "locked", "open", "plain", "todo.txt" }));
    EXPECT_EQ(FolderEntries(locked), std::vector<std::string> { "todo.txt" });
    EXPECT_EQ(FolderEntries(open), std::vector<std::string> { "todo.txt" });
}

// A process killed while it writes a large list leaves the old list whole.
TEST(SaveToFile, AKilledSaveLeavesTheOldFileWhole)
{
    TTempFolder folder;
    const std::string path = folder / "todo.txt";
    // The new list is eight times the old one, which gives the parent time to kill its save
    // midway, and its filler differs so that the two files cannot be mistaken.
    const TTodoList oldList = ListOfSize(4 << 20, 'o');
    const TTodoList newList = ListOfSize(32 << 20, 'n');
    SaveToFile(oldList, path, Dates());
    const std::string oldBytes = ReadBytes(path);

    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SaveToFile(newList, path, Dates());
            ::_exit(0);
        }
        // Kill it as soon as its temporary file has content.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool seen = false;
        while (!seen && std::chrono::steady_clock::now() < deadline) {
            for (const std::string& name : FolderEntries(folder.Path())) {
                struct stat status { };
                // The child may rename or remove the file between the listing and stat, so a
                // failed stat just means looking again.
                if (name != "todo.txt" && ::stat((folder / name).c_str(), &status) == 0 && status.st_size > 0)
                    seen = true;
            }
        }
        ::kill(child, SIGKILL);
        // kill just sends the signal; the wait makes sure the child has ended before its files are
        // read.
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(seen) << "no temporary file appeared";
        const std::string bytes = ReadBytes(path);
        // A child killed after replacing the file but before _exit also counts as too late: it was
        // signalled, yet the bytes are new.
        if (WIFSIGNALED(status) && bytes == oldBytes) {
            caught = true;
        } else {
            // Too late: the save had finished. The file must then be the whole new list.
            EXPECT_EQ(bytes, ListFileText(newList, Dates()));
            // The next attempt compares with oldBytes again, so the old list must be back in
            // place.
            SaveToFile(oldList, path, Dates());
        }
        for (const std::string& name : FolderEntries(folder.Path()))
            if (name != "todo.txt")
                ::unlink((folder / name).c_str());
    }
    EXPECT_TRUE(caught) << "never killed in the middle of a save";
    TTodoList loaded;
    LoadFromFile(loaded, path, Dates());
    EXPECT_EQ(loaded.Count(), oldList.Count());
}

// Errors outside the table become 1000 plus errno. On Linux EIO is 5 and ENETUNREACH 101;
// unshifted they would read as File access denied and Disk full.
TEST(InOutError, MapsSystemErrorsToTheTablesCodes)
{
    const struct {
        int osError;
        int code;
        const char* message;
    } cases[] = {
        { ENOENT, 2, "File not found" },
        { ENOTDIR, 3, "Invalid filename" },
        { EISDIR, 3, "Invalid filename" },
        { ENAMETOOLONG, 3, "Invalid filename" },
        { EMFILE, 4, "Too many open files" },
        { ENFILE, 4, "Too many open files" },
        { EACCES, 5, "File access denied" },
        { EPERM, 5, "File access denied" },
        { EROFS, 5, "File access denied" },
        { ENOSPC, 101, "Disk full" },
        { EDQUOT, 101, "Disk full" },
        { EFBIG, 101, "Disk full" },
        // Others say which error they were, without posing as a code of the table.
        { EIO, 1005, "I/O error 1005" },
        { ENETUNREACH, 1101, "I/O error 1101" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InOutErrorCode(c.osError), c.code) << c.osError;
        EXPECT_EQ(InOutErrorMessage(InOutErrorCode(c.osError)), c.message) << c.osError;
    }
    // Codes that no row above produces still have words of their own.
    EXPECT_EQ(InOutErrorMessage(100), "Read beyond end of file");
    EXPECT_EQ(InOutErrorMessage(106), "Invalid numeric input");
}
