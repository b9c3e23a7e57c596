#include "FileBytes.h"
#include "RealProgram.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>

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

} // namespace
