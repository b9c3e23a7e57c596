#include "FileBytes.h"
#include "RealProgram.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

// Settings the real program cannot store never cost the user their list: it still loads the
// stored list (or todo.txt), saves it on its way out and ends at a termination signal, and it says
// once, naming the settings' path and the system's reason, that the settings cannot be stored.
// A folder or a file in the way stops root too; permission bits are tried as nobody.

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kHeader = "\"SUBJECT\",\"START DATE\",\"DESCRIPTION\",\"COMPLETED\"\r\n";

std::string Record(const std::string& subject, const std::string& day)
{
    return "\"" + subject + "\",\"" + day + "\",\"\",\"\"\r\n";
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(SettingsTrouble, TheListLoadsSavesAndEndsWhateverTheSettingsFileIs)
{
    struct TCase {
        const char* Name;
        bool AsNobody;
        // Makes the trouble in the config folder; gives the list the program should use, by
        // its name in the work folder.
        std::function<std::string(TProgramSandbox&)> Arrange;
        std::string Reason; // the path, relative to the config folder, and the system's words
    };
    const auto settings = [](TProgramSandbox& box, const std::string& loadPath, mode_t mode) {
        fs::create_directories(box.Config() + "/Quorvel");
        WriteBytes(box.Config() + "/Quorvel/Listamo.conf", "[General]\nLoad%20Path=" + loadPath + "\n");
        ::chmod((box.Config() + "/Quorvel/Listamo.conf").c_str(), mode);
    };
    const TCase cases[] = {
        { "a folder in place of the settings file", false,
            [](TProgramSandbox& box) {
                fs::create_directories(box.Config() + "/Quorvel/Listamo.conf");
                return std::string("todo.txt");
            },
            "/Quorvel/Listamo.conf: Is a directory" },
        { "the settings folder under a regular file", false,
            [](TProgramSandbox& box) {
                WriteBytes(box.Config() + "/Quorvel", "a file");
                return std::string("todo.txt");
            },
            "/Quorvel/Listamo.conf: Not a directory" },
        { "a read-only settings file", true,
            [&](TProgramSandbox& box) {
                settings(box, box.Work() + "/mine.txt", 0444);
                return std::string("mine.txt");
            },
            "/Quorvel/Listamo.conf: Permission denied" },
        { "an unreadable settings file", true,
            [&](TProgramSandbox& box) {
                settings(box, box.Work() + "/mine.txt", 0);
                return std::string("todo.txt");
            },
            "/Quorvel/Listamo.conf: Permission denied" },
        { "a read-only settings folder", true,
            [&](TProgramSandbox& box) {
                settings(box, box.Work() + "/mine.txt", 0666);
                return std::string("mine.txt");
            },
            "/Quorvel: Permission denied" },
        { "a read-only config folder", true,
            [](TProgramSandbox& box) {
                ::chown(box.Config().c_str(), 0, 0);
                return std::string("todo.txt");
            },
            "/Quorvel: Permission denied" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.AsNobody && ::geteuid() != 0) {
            std::cout << "[ skipped  ] " << c.Name << ": needs root to run the program as another user\n";
            continue;
        }
        TProgramSandbox box(c.AsNobody ? 65534 : ::geteuid());
        const std::string name = c.Arrange(box);
        const std::string path = box.Work() + "/" + name;
        // Dates the save writes otherwise: the file shows that the list was read and saved.
        WriteBytes(path, kHeader + Record("Carols", "12/16/2026") + Record("Taxes", "01/02/2027"));
        if (c.AsNobody) {
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        }

        const pid_t program = box.Start();
        ASSERT_TRUE(box.WaitUntilAnswering(program)) << "the program did not come up";
        ::kill(program, SIGTERM);
        EXPECT_EQ(box.Wait(program, 5s), std::optional<int>(0)) << "it did not end by its own way out";
        EXPECT_EQ(ReadBytes(path), kHeader + Record("Carols", "12/16/26") + Record("Taxes", "1/2/27"));
        const std::string log = ReadBytes(box.Log());
        EXPECT_EQ(Count(log, "The settings cannot be stored"), 1u) << log;
        EXPECT_NE(log.find(box.Config() + c.Reason), std::string::npos) << log;
        EXPECT_EQ(log.find("Failed to"), std::string::npos) << log;
    }
}

// A copy kept by the save on the way out is told by the next start, once.
TEST(SettingsTrouble, ACopyKeptOnTheWayOutIsToldAtTheNextStart)
{
    TProgramSandbox box;
    const std::string path = box.Work() + "/todo.txt";
    const std::string partly = kHeader + Record("Carols", "12/16/26") + "\x1A" + "behind a Ctrl-Z\r\n";
    WriteBytes(path, partly);
    for (int start = 0; start < 3; ++start) {
        const pid_t program = box.Start();
        ASSERT_TRUE(box.WaitUntilAnswering(program)) << "the program did not come up";
        ::kill(program, SIGTERM);
        ASSERT_EQ(box.Wait(program, 5s), std::optional<int>(0));
    }
    EXPECT_EQ(ReadBytes(path + ".bak"), partly);
    // Said on the way out, to the error output only, then by the next start; not by the one after.
    const std::string log = ReadBytes(box.Log());
    EXPECT_EQ(Count(log, "todo.txt.bak\" before it was saved over"), 2u) << log;
    const std::string notices = box.Home() + "/.local/state/listamo/notices";
    EXPECT_FALSE(fs::exists(notices));
}

} // namespace
