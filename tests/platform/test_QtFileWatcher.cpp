#include "FileBytes.h"
#include "QtFileWatcher.h"
#include "TempFolder.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

// The real watcher on a temporary folder, as other programs change the list file one way after
// another: each change is told, however the one before it was made.

namespace {

using namespace std::chrono_literals;

// Serves the event loop until the watcher told of a change after `before`, or the time is up;
// then lets the notices of that same change come in, so the next step starts afresh.
bool ToldAfter(const int& told, int before)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (told == before && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(5ms);
    }
    const auto settle = std::chrono::steady_clock::now() + 200ms;
    while (std::chrono::steady_clock::now() < settle) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(5ms);
    }
    return told != before;
}

} // namespace

TEST(QtFileWatcher, EachChangeIsToldWhateverTheOneBefore)
{
    TTempFolder folder;
    const std::string path = folder / "todo.txt";
    // Another program (a viewer, a sync tool) still has the file open that a rename replaces, so
    // that file lives on under no name and is never deleted.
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
        const int before = told;
        change();
        EXPECT_TRUE(ToldAfter(told, before));
    }
    for (const int file : stillOpen)
        ::close(file);
}
