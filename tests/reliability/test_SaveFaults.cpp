#include "ChildFailure.h"
#include "Errors.h"
#include "FileBytes.h"
#include "ListFile.h"
#include "TempFolder.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <ucontext.h>
#include <unistd.h>
#include <utility>

// Saving under faults: a process killed at any moment of a save, and a save that meets a full
// disk, a file or folder it may not write, a folder where the file should be, or a folder that is
// gone. The list file is always the whole old content or the whole new one, and the next save
// works once the fault is gone.

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

TDateText Dates()
{
    const TDateTime now = EncodeDate(2024, 3, 14) + 0.5;
    return TDateText({}, [now] { return now; });
}

// A list of the given number of items, different for each seed: short subjects, one item in ten
// with a description of a few lines, days over three years, a third completed.
TTodoList MakeList(int count, unsigned seed)
{
    std::mt19937 random(seed);
    TTodoList list;
    const TDateTime first = EncodeDate(2022, 1, 1);
    for (int i = 0; i < count; ++i) {
        std::string subject
            = "item " + std::to_string(i) + " " + std::string(random() % 20, 'a' + random() % 26);
        std::string description;
        if (random() % 10 == 0)
            description = "first line\r\nsecond line " + std::to_string(random()) + "\r\nthird";
        TTodoItem& item = list.CreateItem(std::move(subject), std::move(description));
        item.StartDate = first + random() % (3 * 365);
        item.Completed = random() % 3 == 0;
    }
    return list;
}

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs body in a forked child and gives back the text it returns, or what escaped it; the
// child's mounts, limits and user stay out of the test process.
std::string InChild(const std::function<std::string()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string report;
        try {
            report = body();
        } catch (const std::exception& e) {
            report = std::string("escaped: ") + e.what();
        }
        const bool written = ::write(channel[1], report.data(), report.size()) == ssize_t(report.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += " [child ended with status " + std::to_string(status) + "]";
    return report;
}

// From here on, every call of the system call number in this process meets action.
void FilterSystemCall(long number, uint32_t action)
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(number), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, action),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program { static_cast<unsigned short>(std::size(filter)), filter };
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
        || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        throw std::runtime_error("cannot filter system calls");
}

// From here on, every call of the system call number in this process fails with error.
void FailSystemCall(long number, int error)
{
    FilterSystemCall(number, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA));
}

// What a save did: "saved", or the error's code and message, the list's path in it as PATH.
std::string TrySave(const TTodoList& list, const std::string& path)
{
    try {
        SaveToFile(list, path, Dates());
        return "saved";
    } catch (const EInOutError& e) {
        std::string message = e.what();
        const std::string quoted = "'" + path + "'";
        if (const size_t at = message.find(quoted); at != std::string::npos)
            message.replace(at, quoted.size(), "PATH");
        return std::to_string(e.ErrorCode) + " " + message;
    }
}

// Kills a save of 20,000 items (about a megabyte) at random moments, again and again: every kill
// leaves the list file as the whole old or the whole new content, and the temporary files of
// killed saves do not pile up: the next save clears them away, as no living save holds them.
TEST(SaveUnderFaults, KilledAtRandomMomentsTheFileIsAlwaysWholeOldOrWholeNew)
{
    TTempFolder folder;
    const std::string path = folder / "todo.txt";
    const TTodoList lists[2] = { MakeList(20000, 1), MakeList(20000, 2) };
    const std::string bytes[2] = { ListFileText(lists[0], Dates()), ListFileText(lists[1], Dates()) };
    ASSERT_NE(bytes[0], bytes[1]);
    SaveToFile(lists[0], path, Dates());

    // Runs a save of the other list in a child and kills it after the delay.
    int onDisk = 0;
    const auto saveAndKill = [&](std::chrono::microseconds delay) {
        const pid_t child = ::fork();
        if (child == 0) {
            SaveToFile(lists[1 - onDisk], path, Dates());
            ::_exit(0);
        }
        std::this_thread::sleep_for(delay);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    };

    // How long a save takes here until it has replaced the file, so that the kills fall inside saves.
    const auto inode = [&] {
        struct stat status { };
        ::stat(path.c_str(), &status);
        return status.st_ino;
    };
    std::chrono::microseconds saveTime { 0 };
    for (int i = 0; i < 3; ++i) {
        const ino_t before = inode();
        const auto start = Clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            SaveToFile(lists[1 - onDisk], path, Dates());
            ::_exit(0);
        }
        while (inode() == before && Clock::now() - start < 60s)
            std::this_thread::sleep_for(50us);
        saveTime
            = std::max(saveTime, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start));
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        onDisk = 1 - onDisk;
        ASSERT_EQ(ReadBytes(path), bytes[onDisk]);
    }

    std::mt19937 random(20240314);
    std::uniform_int_distribution<long> delay(0, saveTime.count() * 6 / 5);
    constexpr int kKills = 200;
    int killedMidSave = 0, finishedFirst = 0;
    size_t mostLeftovers = 0;
    std::vector<std::string> entries = Entries(folder.Path());
    for (int kill = 0; kill < kKills; ++kill) {
        const int status = saveAndKill(std::chrono::microseconds(delay(random)));
        const std::string after = ReadBytes(path);
        if (after == bytes[1 - onDisk]) {
            onDisk = 1 - onDisk;
            ++finishedFirst;
        } else {
            ASSERT_EQ(after.size(), bytes[onDisk].size()) << "kill " << kill << ": neither old nor new";
            ASSERT_TRUE(after == bytes[onDisk]) << "kill " << kill << ": neither old nor new";
            EXPECT_TRUE(WIFSIGNALED(status)) << "the save ended without replacing the file";
        }
        // A temporary file that was not there before: this save was killed while writing it.
        const std::vector<std::string> before = std::exchange(entries, Entries(folder.Path()));
        for (const std::string& name : entries)
            if (name != "todo.txt" && std::find(before.begin(), before.end(), name) == before.end())
                ++killedMidSave;
        mostLeftovers = std::max(mostLeftovers, entries.size() - 1);
    }
    std::cout << "[ kills    ] " << kKills << " kills within saves of about " << saveTime.count() / 1000
              << " ms: " << finishedFirst << " after it had replaced the file, " << kKills - finishedFirst
              << " before; " << killedMidSave << " while writing the temporary file; at most "
              << mostLeftovers << " temporary files at once\n";
    EXPECT_GE(killedMidSave, kKills / 10) << "too few kills fell in the middle of a save to show anything";
    // Each save clears what the killed one before it left, so no more than that one is ever left.
    EXPECT_LE(mostLeftovers, 1u) << "temporary files of killed saves pile up";

    // A save after them all leaves nothing but the list.
    ASSERT_EQ(TrySave(lists[0], path), "saved");
    EXPECT_EQ(ReadBytes(path), bytes[0]);
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string> { "todo.txt" });
}

// Two copies saving the same file at the same moments: each one's clearing of killed saves'
// files never takes the other's file while it is being written.
TEST(SaveUnderFaults, SavesAtTheSameTimeNeverTakeEachOthersTemporaryFile)
{
    TTempFolder folder;
    const std::string path = folder / "todo.txt";
    const TTodoList lists[2] = { MakeList(20000, 3), MakeList(20000, 4) };
    int failures[2];
    ASSERT_EQ(::pipe(failures), 0);
    std::vector<pid_t> savers;
    for (const TTodoList& list : lists) {
        savers.push_back(::fork());
        if (savers.back() == 0) {
            ::close(failures[0]);
            for (int i = 0; i < 100; ++i) {
                const std::string result = TrySave(list, path);
                if (result != "saved") {
                    const std::string line = result + "\n";
                    [[maybe_unused]] const ssize_t written = ::write(failures[1], line.data(), line.size());
                }
            }
            ::_exit(0);
        }
    }
    ::close(failures[1]);
    std::string failed;
    char buffer[256];
    for (ssize_t n; (n = ::read(failures[0], buffer, sizeof buffer)) > 0;)
        failed.append(buffer, static_cast<size_t>(n));
    ::close(failures[0]);
    for (const pid_t saver : savers) {
        int status = 0;
        ::waitpid(saver, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(failed, "") << "saves that failed";
    const std::string after = ReadBytes(path);
    EXPECT_TRUE(after == ListFileText(lists[0], Dates()) || after == ListFileText(lists[1], Dates()));
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string> { "todo.txt" });
}

struct SaveFault {
    const char* Name;
    bool AsNobody; // as another user than root, whom permission bits stop
    std::function<void(const std::string& folder)> Make; // sets up the fault
    const char* Error; // the table's code and message, the path and the system's reason
    std::function<void(const std::string& folder)> Undo; // takes the fault away again
    bool OldFileGoes = false; // the fault itself takes the old file away
};

// Each fault gives the table's message, the path and the system's reason, and leaves the old
// file whole with nothing beside it;
// once the fault is gone the same save goes through.
TEST(SaveUnderFaults, EachFaultGivesItsMessageKeepsTheOldFileAndTheNextSaveWorks)
{
    const std::string oldBytes = ListFileText(MakeList(3, 7), Dates());
    const TTodoList bigList = MakeList(40000, 8); // about 1.5 MB
    const auto sub = [](const std::string& folder) { return folder + "/sub"; };

    const SaveFault faults[] = {
        { "file not writable", true, [&](auto& f) { ::chmod((sub(f) + "/todo.txt").c_str(), 0444); },
            "5 File access denied: PATH (Permission denied)",
            [&](auto& f) { ::chmod((sub(f) + "/todo.txt").c_str(), 0644); } },
        { "folder not writable", true, [&](auto& f) { ::chmod(sub(f).c_str(), 0555); },
            "5 File access denied: PATH (Permission denied)",
            [&](auto& f) { ::chmod(sub(f).c_str(), 0755); } },
        { "folder disappeared", false, [&](auto& f) { fs::remove_all(sub(f)); },
            "2 File not found: PATH (No such file or directory)",
            [&](auto& f) { fs::create_directory(sub(f)); }, true },
        { "path is a folder", false,
            [&](auto& f) {
                fs::remove(sub(f) + "/todo.txt");
                fs::create_directory(sub(f) + "/todo.txt");
            },
            "3 Invalid filename: PATH (Is a directory)", [&](auto& f) { fs::remove(sub(f) + "/todo.txt"); },
            true },
    };
    for (const SaveFault& fault : faults) {
        SCOPED_TRACE(fault.Name);
        TTempFolder temp;
        ASSERT_EQ(::chmod(temp.Path().c_str(), 0755), 0);
        const std::string folder = temp.Path();
        const std::string path = sub(folder) + "/todo.txt";
        ASSERT_TRUE(fs::create_directory(sub(folder)));
        WriteBytes(path, oldBytes);
        if (fault.AsNobody && ::geteuid() == 0) {
            ASSERT_EQ(::chown(sub(folder).c_str(), 65534, 65534) | ::chown(path.c_str(), 65534, 65534), 0);
        }

        const std::string report = InChild([&] {
            if (fault.AsNobody)
                DropRoot();
            fault.Make(folder);
            std::string r = TrySave(bigList, path) + "; ";
            if (fs::is_regular_file(path))
                r += ReadBytes(path) == oldBytes ? "old file whole" : "old file changed";
            else
                r += "no old file";
            for (const std::string& name : Entries(sub(folder)))
                if (name != "todo.txt")
                    r += "; left " + name;
            fault.Undo(folder);
            r += "; then " + TrySave(bigList, path);
            TTodoList loaded;
            LoadFromFile(loaded, path, Dates());
            return r + " " + std::to_string(loaded.Count()) + " items";
        });
        EXPECT_EQ(report,
            std::string(fault.Error) + "; " + (fault.OldFileGoes ? "no old file" : "old file whole")
                + "; then saved 40000 items");
    }
}

// A disk that fills up while the list is written: as root, a small file system of its own in a
// mount namespace of the child's; otherwise a file size limit stands in for it.
TEST(SaveUnderFaults, AFullDiskGivesDiskFullKeepsTheOldFileAndFreesItsSpace)
{
    TTempFolder temp;
    const std::string report = InChild([&] {
        const std::string folder = temp / "disk";
        fs::create_directory(folder);
        std::string how = "file size limit";
        if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0
            && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
            && ::mount("listamo-test", folder.c_str(), "tmpfs", 0, "size=1m") == 0) {
            how = "small disk";
        } else {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit { 1 << 20, 1 << 20 };
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        const std::string path = folder + "/todo.txt";
        const TTodoList small = MakeList(3, 9);
        SaveToFile(small, path, Dates());
        const std::string oldBytes = ReadBytes(path);

        std::string r = how + ": " + TrySave(MakeList(40000, 10), path) + "; ";
        r += ReadBytes(path) == oldBytes ? "old file whole" : "old file changed";
        for (const std::string& name : Entries(folder))
            if (name != "todo.txt")
                r += "; left " + name;
        // The space the failed save took is free again: a list that fits is saved.
        return r + "; then " + TrySave(MakeList(10000, 11), path);
    });
    std::cout << "[ disk     ] " << report << "\n";
    // A full file system says so; a file size limit says the file grew too large.
    const std::string expected = std::string("101 Disk full: PATH (")
        + (report.rfind("small disk: ", 0) == 0 ? "No space left on device" : "File too large")
        + "); old file whole; then saved";
    ASSERT_GE(report.size(), expected.size());
    EXPECT_EQ(report.substr(report.size() - expected.size()), expected) << report;
    if (::geteuid() == 0) {
        EXPECT_EQ(report.rfind("small disk: ", 0), 0u) << "as root the test fills a real file system";
    }
}

} // namespace

// The disk reports an error when the new content is flushed to it: the save raises it, with the
// system's reason, and the old file stays whole with nothing left beside it.
TEST(SaveUnderFaults, AFailedSyncRaisesItsErrorAndKeepsTheOldFile)
{
    TTempFolder temp;
    const std::string path = temp / "todo.txt";
    const std::string oldBytes = ListFileText(MakeList(3, 7), Dates());
    WriteBytes(path, oldBytes);
    const TTodoList newList = MakeList(1000, 9);
    const std::string report = InChild([&] {
        FailSystemCall(SYS_fsync, EIO);
        std::string r = TrySave(newList, path) + "; ";
        r += ReadBytes(path) == oldBytes ? "old file whole" : "old file changed";
        for (const std::string& name : Entries(temp.Path()))
            if (name != "todo.txt")
                r += "; left " + name;
        return r;
    });
    EXPECT_EQ(report, "1005 I/O error 1005: PATH (Input/output error); old file whole");
}

namespace {

// What each fsync of a save found, noted by the handler of the signal a trapped call raises:
// "file" or "folder", and whether the list file's name was still the old file at that moment.
struct TSyncSeen {
    dev_t OldDevice;
    ino_t OldInode;
    const char* Path;
    char Log[256];
    size_t Length;
};
TSyncSeen* gSyncSeen = nullptr;

void Note(const char* text)
{
    while (*text && gSyncSeen->Length + 1 < sizeof gSyncSeen->Log)
        gSyncSeen->Log[gSyncSeen->Length++] = *text++;
}

// Notes the call and lets it succeed without syncing: only the order is looked at.
void OnTrappedSync(int, siginfo_t*, void* context)
{
    auto* registers = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    const int file = static_cast<int>(registers->uc_mcontext.gregs[REG_RDI]);
#elif defined(__aarch64__)
    const int file = static_cast<int>(registers->uc_mcontext.regs[0]);
#endif
    struct stat synced {
    }, named {};
    ::fstat(file, &synced);
    ::stat(gSyncSeen->Path, &named);
    Note(S_ISDIR(synced.st_mode) ? "folder" : "file");
    const bool renamed = named.st_dev != gSyncSeen->OldDevice || named.st_ino != gSyncSeen->OldInode;
    Note(renamed ? " after the rename; " : " before the rename; ");
#if defined(__x86_64__)
    registers->uc_mcontext.gregs[REG_RAX] = 0;
#elif defined(__aarch64__)
    registers->uc_mcontext.regs[0] = 0;
#endif
}

} // namespace

// A save flushes the new file to disk before it is renamed over the old one, and the folder
// after that, so the rename itself survives a power cut.
TEST(SaveUnderFaults, ASaveSyncsTheFileBeforeTheRenameAndTheFolderAfterIt)
{
#if !defined(__x86_64__) && !defined(__aarch64__)
    GTEST_SKIP() << "reads the call's registers of x86-64 and AArch64 only";
#endif
    TTempFolder temp;
    const std::string path = temp / "todo.txt";
    WriteBytes(path, ListFileText(MakeList(3, 7), Dates()));
    const std::string report = InChild([&] {
        struct stat old { };
        ::stat(path.c_str(), &old);
        static TSyncSeen seen {};
        seen = { old.st_dev, old.st_ino, path.c_str(), {}, 0 };
        gSyncSeen = &seen;
        struct sigaction action { };
        action.sa_sigaction = OnTrappedSync;
        action.sa_flags = SA_SIGINFO;
        ::sigaction(SIGSYS, &action, nullptr);
        FilterSystemCall(SYS_fsync, SECCOMP_RET_TRAP);
        const std::string saved = TrySave(MakeList(10, 9), path);
        return std::string(seen.Log, seen.Length) + saved;
    });
    EXPECT_EQ(report, "file before the rename; folder after the rename; saved");
}
