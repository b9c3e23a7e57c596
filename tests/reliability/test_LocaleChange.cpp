#include "FileBytes.h"
#include "RealProgram.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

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

namespace {

// Real locales, generated from Debian's locale sources into a folder of the test's own (LOCPATH
// points the program at it), so nothing of the machine's locales changes. False when the sources
// or localedef are missing.
bool GenerateLocales(const std::string& folder, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        const std::string command
            = "localedef -i " + name + " -f UTF-8 " + folder + "/" + name + ".UTF-8 >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return false;
    }
    return true;
}

} // namespace

// A list saved under en_US, started under en_GB, then under ja_JP: every item stays on its day,
// and each save writes the dates in that locale's format, years outside the two-digit window in
// full.
TEST(LocaleChange, EveryItemStaysOnItsDayFromEnUsToEnGbToJaJp)
{
    TProgramSandbox box;
    const std::string locales = box.Home() + "/locales";
    std::filesystem::create_directories(locales);
    if (!GenerateLocales(locales, { "en_US", "en_GB", "ja_JP" }))
        GTEST_SKIP() << "localedef or the locale sources (Debian's locales) are missing";
    const std::string path = box.Work() + "/todo.txt";
    struct TItem {
        const char* Subject;
        const char* American;
        const char* British;
        const char* Japanese;
    };
    const TItem items[] = {
        { "March 4", "3/4/26", "04/03/2026", "2026/03/04" },
        { "May 6", "5/6/26", "06/05/2026", "2026/05/06" },
        { "Carols", "12/16/26", "16/12/2026", "2026/12/16" },
        { "Taxes", "1/2/27", "02/01/2027", "2027/01/02" },
        { "Far ahead", "12/16/2080", "16/12/2080", "2080/12/16" },
        { "Long ago", "2/12/1900", "12/02/1900", "1900/02/12" },
    };
    const auto file = [&](const char* TItem::*day) {
        std::string text = kHeader;
        for (const TItem& item : items)
            text += Record(item.Subject, item.*day);
        return text;
    };
    WriteBytes(path, file(&TItem::American));
    for (const auto& [locale, day] : { std::pair { "en_US.UTF-8", &TItem::American },
             std::pair { "en_GB.UTF-8", &TItem::British }, std::pair { "ja_JP.UTF-8", &TItem::Japanese } }) {
        SCOPED_TRACE(locale);
        const pid_t program = box.Start({}, { "LOCPATH=" + locales, std::string("LANG=") + locale });
        ASSERT_TRUE(box.WaitUntilAnswering(program)) << "the program did not come up";
        ::kill(program, SIGTERM);
        ASSERT_EQ(box.Wait(program, 5s), std::optional<int>(0));
        EXPECT_EQ(ReadBytes(path), file(day));
        EXPECT_FALSE(std::filesystem::exists(path + ".bak")) << "the list was read whole: nothing to keep";
    }
}
