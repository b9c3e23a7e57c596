#include "FileBytes.h"
#include "RealProgram.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <thread>

// The ways a session or a terminal ends the real program: SIGTERM (the session's end), SIGINT
// (Ctrl+C) and SIGHUP (a closed terminal). With its list changed on disk by another program and
// no change of its own, each leaves that version as it is (it neither writes its older list over
// it nor keeps a copy aside) and ends within seconds: no box waits for a click that nobody is
// there to give.

namespace {

using namespace std::chrono_literals;

const std::string kHeader = "\"SUBJECT\",\"START DATE\",\"DESCRIPTION\",\"COMPLETED\"\r\n";

std::string Record(const std::string& subject)
{
    return "\"" + subject + "\",\"1/2/20\",\"\",\"\"\r\n";
}

TEST(EndingPaths, ATerminationSignalLeavesAnotherProgramsVersionAndEndsAtOnce)
{
    for (const int signal : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(::strsignal(signal));
        TProgramSandbox box;
        const std::string path = box.Work() + "/todo.txt";
        const std::string ours = kHeader + Record("Ours") + Record("Also ours");
        WriteBytes(path, ours);
        const pid_t program = box.Start();
        ASSERT_TRUE(box.WaitUntilAnswering(program)) << "the program did not come up";
        const std::string theirs = kHeader + Record("Another program's item");
        WriteBytes(path, theirs);

        const auto start = std::chrono::steady_clock::now();
        ::kill(program, signal);
        const std::optional<int> code = box.Wait(program, 5s);
        const auto took
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_EQ(code, std::optional<int>(0)) << (code ? "ended otherwise" : "still running after 5 s");
        EXPECT_EQ(ReadBytes(path), theirs);
        EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
        std::cout << "[ ending   ] " << ::strsignal(signal) << ": ended in " << took.count() << " ms\n";
    }
}

// True once the process handles the signal itself: the program's watcher is in place.
bool Catches(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// States in which nothing of the program's own is there to end it: the list path turned into a
// FIFO or a link to itself while it runs (the save on the way out finds nothing it may write,
// and says so on the error output instead of in a box nobody answers), and an event loop held
// up by laying out a 100 MB description on today's item. Each ends within a second or so (3 s
// allowed here, for a loaded machine) and leaves the path as it was.
TEST(EndingPaths, ATerminationSignalEndsTheProgramInEveryState)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    const std::string today = std::to_string(local.tm_mon + 1) + "/" + std::to_string(local.tm_mday) + "/"
        + (local.tm_year % 100 < 10 ? "0" : "") + std::to_string(local.tm_year % 100);
    struct TState {
        const char* Name;
        std::function<void(const std::string& path)> Before; // the list before the start
        std::function<void(const std::string& path)> After; // what happens to it while it runs
        bool Answers; // its event loop answers before the signal
    };
    const TState states[] = {
        { "list turned into a FIFO", [](auto& p) { WriteBytes(p, kHeader + Record("a")); },
            [](auto& p) {
                std::filesystem::remove(p);
                ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
            },
            true },
        { "list turned into a link to itself", [](auto& p) { WriteBytes(p, kHeader + Record("a")); },
            [](auto& p) {
                std::filesystem::remove(p);
                ASSERT_EQ(::symlink("todo.txt", p.c_str()), 0);
            },
            true },
        { "a 100 MB description on today's item",
            [&](auto& p) {
                WriteBytes(p,
                    kHeader + "\"big\",\"" + today + "\",\"" + std::string(100 << 20, 'x') + "\",\"\"\r\n");
            },
            nullptr, false },
    };
    for (const TState& state : states) {
        SCOPED_TRACE(state.Name);
        TProgramSandbox box;
        const std::string path = box.Work() + "/todo.txt";
        state.Before(path);
        const pid_t program = box.Start();
        if (state.Answers) {
            ASSERT_TRUE(box.WaitUntilAnswering(program)) << "the program did not come up";
        } else {
            const auto deadline = std::chrono::steady_clock::now() + 120s;
            while (!Catches(program, SIGTERM) && !box.Ended(program)
                && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(10ms);
            ASSERT_TRUE(Catches(program, SIGTERM)) << "the program never took up its signals";
            std::this_thread::sleep_for(1s);
            ASSERT_FALSE(box.Answers()) << "not held up: the state is not the one meant";
        }
        if (state.After)
            state.After(path);
        struct stat before { };
        ::lstat(path.c_str(), &before);

        const auto start = std::chrono::steady_clock::now();
        ::kill(program, SIGTERM);
        const std::optional<int> code = box.Wait(program, 3s);
        const auto took
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        ASSERT_TRUE(code) << "still running after 3 s";
        struct stat after { };
        ::lstat(path.c_str(), &after);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        std::cout << "[ ending   ] " << state.Name << ": ended in " << took.count() << " ms with "
                  << (*code > 128 ? std::string(::strsignal(*code - 128)) : "exit " + std::to_string(*code))
                  << "\n";
    }
}

} // namespace
