#include "FileBytes.h"
#include "QtFileWatcher.h"
#include "TempFolder.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

// The real watcher on a temporary folder, as other programs change the list file one way after
// another: each change is told, however the one before it was made.

namespace {

using namespace std::chrono_literals;

// The watcher also tells of every change to the machine's mount table, which may come at any
// moment (some machines change it every few seconds). This sees those changes as the watcher does,
// so that a run whose notices may have been the mount table's is known.
class TMountTableChanges {
public:
    TMountTableChanges()
        : FFile(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC))
    {
    }
    ~TMountTableChanges()
    {
        if (FFile >= 0)
            ::close(FFile);
    }
    // proc(5): each change makes the file report POLLPRI once to each open description.
    bool ChangedSinceLastLook()
    {
        pollfd look { FFile, POLLPRI, 0 };
        return FFile >= 0 && ::poll(&look, 1, 0) > 0 && (look.revents & (POLLPRI | POLLERR)) != 0;
    }

private:
    int FFile;
};

void ServeEvents(std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(5ms);
    }
}

// Makes the change and serves the event loop until the watcher tells of a change, or the time is
// up; then lets the notices of that same change come in, so the next step starts afresh.
bool TellsOf(const int& told, const std::function<void()>& change)
{
    const int before = told;
    change();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (told == before && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(5ms);
    }
    const bool result = told != before;
    ServeEvents(200ms);
    return result;
}

} // namespace

TEST(QtFileWatcher, EachChangeIsToldWhateverTheOneBefore)
{
    // A mount change tells the watcher to look again, which may hide a watch that is lost, and its
    // notice looks like the file's: a run in which the mount table changed proves nothing, and
    // the whole run is made again, on a fresh folder, until one is free of them.
    TMountTableChanges mounts;
    for (int run = 1; run <= 10; ++run) {
        mounts.ChangedSinceLastLook();
        TTempFolder folder;
        const std::string path = folder / "todo.txt";
        // Another program (a viewer, a sync tool) still has the file open that a rename replaces,
        // so that file lives on under no name and is never deleted.
        std::vector<int> stillOpen;
        const auto byRename = [&](const std::string& bytes) {
            WriteBytes(path + ".part", bytes);
            stillOpen.push_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(std::rename((path + ".part").c_str(), path.c_str()), 0);
        };
        const std::vector<std::pair<const char*, std::function<void()>>> steps = {
            { "created where there was none", [&] { WriteBytes(path, "one"); } },
            { "written in place", [&] { WriteBytes(path, "two"); } },
            { "replaced by a rename", [&] { byRename("three"); } },
            { "replaced by a second rename", [&] { byRename("four"); } },
            { "replaced by a third rename", [&] { byRename("five"); } },
            { "written in place after the renames", [&] { WriteBytes(path, "six"); } },
            { "removed", [&] { ASSERT_EQ(::unlink(path.c_str()), 0); } },
            { "written anew", [&] { WriteBytes(path, "seven"); } },
            { "written in place once more", [&] { WriteBytes(path, "eight"); } },
        };
        TQtFileWatcher watcher;
        int told = 0;
        watcher.OnChange = [&] { ++told; };
        watcher.Watch(path);
        for (const auto& [what, change] : steps) {
            SCOPED_TRACE(what);
            // No notice at all is a fault whatever the mount table did.
            EXPECT_TRUE(TellsOf(told, change));
        }
        for (const int file : stillOpen)
            ::close(file);
        if (HasFailure() || !mounts.ChangedSinceLastLook())
            return;
    }
    ADD_FAILURE() << "the mount table changed during every run; no notice was surely the file's";
}
