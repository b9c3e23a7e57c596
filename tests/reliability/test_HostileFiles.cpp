#include "ChildFailure.h"
#include "Errors.h"
#include "FileBytes.h"
#include "ListFile.h"
#include "RealProgram.h"

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <sys/stat.h>

// Hostile list files, each loaded by the real program at its start, which is then ended the way
// a session ends it (SIGTERM, which saves through the program's exit). Beside it the same file is
// loaded by the model in this process, which gives the message the program's error box shows
// (the box shows the raised error's text as it stands). None may crash the program; each loads
// or gives a clear message; and afterwards the file is as it was, or was kept beside itself
// before the list was saved over it.

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kHeader = "\"SUBJECT\",\"START DATE\",\"DESCRIPTION\",\"COMPLETED\"\r\n";

// Today as the program writes it: the C locale's short date format, m/d/yy.
std::string Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    return std::to_string(local.tm_mon + 1) + "/" + std::to_string(local.tm_mday) + "/"
        + (local.tm_year % 100 < 10 ? "0" : "") + std::to_string(local.tm_year % 100);
}

std::string Record(const std::string& subject, const std::string& day, const std::string& description = "")
{
    return "\"" + subject + "\",\"" + day + "\",\"" + description + "\",\"\"\r\n";
}

std::string Records(int count, const std::string& day)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += Record("item " + std::to_string(i), day);
    return text;
}

TDateText Dates()
{
    return TDateText({}, [] {
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        ::localtime_r(&now, &local);
        return EncodeDate(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
            static_cast<unsigned>(local.tm_mday));
    });
}

struct ModelLoad {
    std::string Message; // the error's text; empty when none was raised
    TLoadResult Result = TLoadResult::NoFile;
    TTodoList List;
    bool Complete() const
    {
        return Message.empty() && Result != TLoadResult::NoSubject && Result != TLoadResult::NoHeader
            && Result != TLoadResult::PartlyLoaded;
    }
};

ModelLoad LoadInModel(const std::string& path)
{
    ModelLoad load;
    try {
        load.Result = LoadFromFile(load.List, path, Dates());
    } catch (const Exception& e) {
        load.Message = e.what();
    }
    return load;
}

struct HostileFile {
    const char* Name;
    std::function<void(const std::string& path)> Make;
    const char* Message; // how what the model raises begins, "" for nothing
    int Items; // what it loads
    bool AsNobody = false; // the program runs as another user, whom permission bits stop
    bool CannotSave = false; // the program cannot save there: told to end, it says so and ends
};

// Sends SIGTERM as a session's end does. On that path nothing waits for the user (a kept copy
// is only logged), so one signal ends the program, or kills it at an error box from its start.
// The exit code, or none when it keeps running.
std::optional<int> EndAsTheSessionDoes(TProgramSandbox& box, pid_t pid)
{
    ::kill(pid, SIGTERM);
    return box.Wait(pid, 60s);
}

std::string Describe(const std::optional<int>& code)
{
    if (!code)
        return "kept running";
    if (*code == 128 + SIGTERM)
        return "ended by SIGTERM";
    return "exit " + std::to_string(*code);
}

TEST(HostileFiles, TheRealProgramLoadsOrSaysWhyAndLosesNothing)
{
    const std::string today = Today();
    const std::string otherDay = "1/2/20";
    std::mt19937 random(8);
    std::string randomBytes(64 << 10, '\0');
    for (char& c : randomBytes)
        c = static_cast<char>(random());
    const std::string notUtf8Subject = "\xFF\xFE bad \xC3\x28";
    const std::string notUtf8Description = "\xC0\xAF overlong\r\n\xED\xA0\x80 surrogate \xF8\x88\x80\x80\x80";

    const HostileFile files[] = {
        { "random bytes", [&](auto& p) { WriteBytes(p, randomBytes); }, "", 0 },
        { "only NUL bytes", [&](auto& p) { WriteBytes(p, std::string(4096, '\0')); }, "", 0 },
        { "NUL bytes in the fields",
            [&](auto& p) {
                WriteBytes(p, kHeader + Record(std::string("a\0b", 3), today, std::string("c\0\0d", 4)));
            },
            "", 1 },
        { "a 100 MB line",
            [&](auto& p) { WriteBytes(p, kHeader + Record("big", otherDay, std::string(100 << 20, 'x'))); },
            "", 1 },
        { "a million tiny records", [&](auto& p) { WriteBytes(p, kHeader + Records(1000000, otherDay)); }, "",
            1000000 },
        { "only a header", [&](auto& p) { WriteBytes(p, kHeader); }, "", 0 },
        { "a header without SUBJECT",
            [&](auto& p) {
                WriteBytes(p, "\"NAME\",\"START DATE\",\"DESCRIPTION\"\r\n" + Record("a", today));
            },
            "", 0 },
        { "a byte-order mark", [&](auto& p) { WriteBytes(p, "\xEF\xBB\xBF" + kHeader + Record("a", today)); },
            "", 1 },
        { "an invalid date early",
            [&](auto& p) { WriteBytes(p, kHeader + Record("a", "14.3.2024") + Records(1000, today)); },
            "'14.3.2024' is not a valid date (line 2 of", 0 },
        { "an invalid date late",
            [&](auto& p) { WriteBytes(p, kHeader + Records(1000, today) + Record("z", "2/30/24")); },
            "'2/30/24' is not a valid date (line 1002 of", 1000 },
        { "a last record cut short",
            [&](auto& p) {
                WriteBytes(p, kHeader + Records(1000, today) + "\"cut\",\"" + today + "\",\"never");
            },
            "", 1000 },
        { "bytes that are not UTF-8",
            [&](auto& p) { WriteBytes(p, kHeader + Record(notUtf8Subject, today, notUtf8Description)); }, "",
            1 },
        { "a path that is a folder", [&](auto& p) { fs::create_directory(p); }, "", 0, false, true },
        { "a file without read permission",
            [&](auto& p) {
                WriteBytes(p, kHeader + Record("secret", today));
                ::chmod(p.c_str(), 0);
            },
            "File access denied: ", 0, true },
    };

    for (const HostileFile& file : files) {
        SCOPED_TRACE(file.Name);
        const bool asNobody = file.AsNobody && ::geteuid() == 0;
        if (file.AsNobody && !asNobody) {
            std::cout << "[ skipped  ] " << file.Name << ": needs root to run the program as another user\n";
            continue;
        }
        TProgramSandbox box(asNobody ? 65534 : ::geteuid());
        const std::string path = box.Work() + "/todo.txt";
        file.Make(path);
        const bool isFile = fs::is_regular_file(path);
        const std::string original = isFile ? ReadBytes(path) : std::string();

        // What the program's load raises and reads, seen through the model.
        ModelLoad load;
        if (asNobody) {
            const ChildFailure failure = FailureInChild([&] {
                DropRoot();
                TTodoList list;
                LoadFromFile(list, path, Dates());
            });
            load.Message = failure.Message;
        } else {
            load = LoadInModel(path);
        }
        EXPECT_EQ(load.Message.substr(0, std::strlen(file.Message)), file.Message);
        // A message names the file, and a date the line too.
        if (!load.Message.empty()) {
            EXPECT_NE(load.Message.find("'" + path + "'"), std::string::npos) << load.Message;
        }
        if (!asNobody) {
            EXPECT_EQ(load.List.Count(), file.Items);
        }

        const auto start = std::chrono::steady_clock::now();
        const pid_t program = box.Start();
        ASSERT_TRUE(box.WaitUntilAnswering(program, 120s)) << "the program did not come up";
        const std::string backup = path + ".bak";
        std::string outcome;
        if (file.CannotSave) {
            // Told to end, it says on its error output that it cannot save, and ends all the same
            // with exit code 1, the folder as it was: nobody is there to answer a box.
            ::kill(program, SIGTERM);
            const std::optional<int> code = box.Wait(program, 3s);
            EXPECT_EQ(code, std::optional<int>(1)) << Describe(code);
            EXPECT_TRUE(fs::is_directory(path) && fs::is_empty(path));
            EXPECT_NE(ReadBytes(box.Log()).find("listamo: On the way out: "), std::string::npos)
                << ReadBytes(box.Log());
            outcome = "said on SIGTERM that it cannot save there, and ended with exit 1";
        } else if (const std::optional<int> code = EndAsTheSessionDoes(box, program); code == 128 + SIGTERM) {
            // Ended while its error box from the start was up, before it had saved anything.
            EXPECT_FALSE(load.Message.empty()) << "ended without saving, yet the load had raised nothing";
            EXPECT_TRUE(ReadBytes(path) == original) << "the file changed";
            EXPECT_FALSE(fs::exists(backup));
            outcome = "ended by SIGTERM at its error box; file unchanged";
        } else {
            ASSERT_EQ(code, 0) << Describe(code);
            const std::string saved = ReadBytes(path);
            // A byte-order mark stays with the file.
            const std::string mark = original.starts_with("\xEF\xBB\xBF") ? "\xEF\xBB\xBF" : "";
            EXPECT_TRUE(saved == mark + ListFileText(load.List, Dates()))
                << "the saved list is not the list read";
            if (load.Complete()) {
                EXPECT_FALSE(fs::exists(backup));
                outcome = saved == original ? "saved back byte for byte"
                                            : "saved back as " + std::to_string(saved.size()) + " bytes";
            } else {
                ASSERT_TRUE(fs::exists(backup)) << "a partly read file was saved over without a copy";
                EXPECT_TRUE(ReadBytes(backup) == original) << "the copy is not the original";
                outcome = "original kept as todo.txt.bak, list saved";
            }
        }
        std::cout << "[ file     ] " << file.Name << ": "
                  << (load.Message.empty() ? "no message" : "\"" + load.Message + "\"") << ", "
                  << load.List.Count() << " items; " << outcome << " ("
                  << std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count()
                  << " ms)\n";
    }
}

} // namespace
