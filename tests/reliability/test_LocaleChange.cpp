#include "FileBytes.h"
#include "RealProgram.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>

// A list saved under one locale, opened by the real program after the user's locale changed: a
// minimal install's LANG=C with LC_TIME=de_DE.UTF-8. The program reads the dates in the format it
// last saved with, shows no error box at its start (it would be ended by the signal there, before
// its handling of SIGTERM is set up), and its save on the way out writes the list in the German
// format, every item included.

namespace {

using namespace std::chrono_literals;

const std::string kHeader = "\"SUBJECT\",\"START DATE\",\"DESCRIPTION\",\"COMPLETED\"\r\n";

std::string Record(const std::string& subject, const std::string& day, const std::string& done = "")
{
    return "\"" + subject + "\",\"" + day + "\",\"\",\"" + done + "\"\r\n";
}

TEST(LocaleChange, AListSavedUnderOneLocaleLoadsWholeUnderAnother)
{
    TProgramSandbox box;
    const std::string path = box.Work() + "/todo.txt";
    const std::string american = kHeader + Record("Carols", "12/16/26") + Record("Taxes", "1/2/27", "x");
    WriteBytes(path, american);

    // Under the C locale: m/d/yy, which the program remembers with its save.
    pid_t program = box.Start();
    ASSERT_TRUE(box.WaitUntilAnswering(program)) << "the program did not come up";
    ::kill(program, SIGTERM);
    ASSERT_EQ(box.Wait(program, 5s), std::optional<int>(0));
    EXPECT_EQ(ReadBytes(path), american);

    program = box.Start({}, { "LANG=C", "LC_TIME=de_DE.UTF-8" });
    ASSERT_TRUE(box.WaitUntilAnswering(program)) << "the program did not come up";
    ::kill(program, SIGTERM);
    EXPECT_EQ(box.Wait(program, 5s), std::optional<int>(0)) << "it did not end by its own way out";
    EXPECT_EQ(ReadBytes(path), kHeader + Record("Carols", "16.12.26") + Record("Taxes", "02.01.27", "x"));
    EXPECT_FALSE(std::filesystem::exists(path + ".bak")) << "the list was read whole: nothing to keep";
}

} // namespace
