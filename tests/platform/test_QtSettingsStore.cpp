/*
 * These tests read and store the load path through the real settings store, on real files in a
 * temporary folder. The fixture points XDG_CONFIG_HOME and HOME into that folder before each test
 * and puts the old values back afterwards, so the store and SettingsFile() mean the same file. A
 * test lets the store write that file or lays down its bytes by hand, then checks the path read
 * back, the bytes on disk or the problem told. The cases about permissions and obstacles run in a
 * child process, which can give up root without taking it from the later cases.
 */
#include "ChildFailure.h"
#include "Errors.h"
#include "FileBytes.h"
#include "LoadPath.h"
#include "QtSettingsStore.h"
#include "TempFolder.h"

#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Every test gets its own config folder and home, so the user's real settings are never read
// or written.
class QtSettingsStoreTest : public ::testing::Test {
protected:
    // Only names the two folders and creates neither: the first-run test needs both absent to see
    // where the store writes.
    void SetUp() override
    {
        FOldConfig = qgetenv("XDG_CONFIG_HOME");
        FOldHome = qgetenv("HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Config()));
        qputenv("HOME", QByteArray::fromStdString(FFolder / "home"));
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", FOldConfig);
        qputenv("HOME", FOldHome);
    }

    std::string Config() const { return FFolder / "config"; }
    // Spelled out by hand rather than asked of the store, so that comparing it with FileName() is
    // a real check.
    std::string SettingsFile() const { return Config() + "/Quorvel/Listamo.conf"; }

    // Turns both outcomes into text, so one EXPECT_EQ covers them: the exception's message, or "no
    // error". An exception of another type passes through and fails the test.
    std::string ErrorOf(const std::function<void()>& body)
    {
        try {
            body();
        } catch (const ERegistryException& e) {
            return e.what();
        }
        return "no error";
    }

    // Built with the fixture object, before SetUp asks for its path; GoogleTest makes a new object
    // for each test.
    TTempFolder FFolder;
    QByteArray FOldConfig;
    QByteArray FOldHome;
};

} // namespace

TEST_F(QtSettingsStoreTest, FirstRunWritesTheDefaultIntoTheConfigFolder)
{
    EXPECT_EQ(TQtSettingsStore::FileName().toStdString(), SettingsFile());
    EXPECT_EQ(ReadLoadPath(QtSettingsStoreFactory()), "todo.txt");
    EXPECT_NE(ReadBytes(SettingsFile()).find("Load%20Path="), std::string::npos);
    EXPECT_EQ(ReadLoadPath(QtSettingsStoreFactory()), "todo.txt");
    // Nothing in the test makes this folder, so its presence would mean that the store had fallen
    // back to HOME.
    EXPECT_FALSE(std::filesystem::exists(FFolder / "home"));
}

TEST_F(QtSettingsStoreTest, APathComesBackByteForByte)
{
    // Characters with a meaning of their own in an INI file or to QSettings: commas split lists, a
    // leading @ marks a typed value, blanks at the ends get trimmed. The \xE9 literal is split in
    // two because C++ would otherwise take the following "f0" into the same escape.
    const std::string paths[] = {
        "/home/me/my list, \"old\".txt",
        "C:\\lists\\a=b;c#d[e].txt",
        "  blanks around  ",
        "@at the start",
        "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC",
        "not UTF-8 \xFF\xFE\x80\xE9",
        "\xE9"
        "f0 hex after an escape",
        "line\nbreak\ttab",
        "%20 percent",
        ",",
    };
    // The passes share one file, so each also replaces the value stored before it.
    for (const std::string& path : paths) {
        StoreLoadPath(QtSettingsStoreFactory(), path);
        EXPECT_EQ(ReadLoadPath(QtSettingsStoreFactory()), path);
    }
    // The value ends at its first NUL.
    StoreLoadPath(QtSettingsStoreFactory(), std::string("before\0after", 12));
    // The length 12 is 6 + 1 + 5 bytes, so the NUL and the text after it do reach the store;
    // without a length the string would already have ended at "before".
    EXPECT_EQ(ReadLoadPath(QtSettingsStoreFactory()), "before");
}

TEST_F(QtSettingsStoreTest, ReadsAValueTypedByHand)
{
    std::filesystem::create_directories(Config() + "/Quorvel");
    WriteBytes(SettingsFile(), "[General]\nLoad%20Path=/home/me/\xC3\xA9t\xC3\xA9.txt\n");
    EXPECT_EQ(ReadLoadPath(QtSettingsStoreFactory()), "/home/me/\xC3\xA9t\xC3\xA9.txt");
}

// A settings file edited by hand that Qt still reads gives its path, and takes the next write;
// the lines Qt cannot read do not make every start fail.
TEST_F(QtSettingsStoreTest, AFileEditedByHandGivesItsPath)
{
    struct TCase {
        const char* Name;
        std::string Content;
        std::string Path;
    };
    // The key is read with a plain blank or with %20. Blanks around the value go, those beside
    // inner commas stay, and a comment is cut with the blank before it: "a,b.txt ; mine" gives
    // "a,b.txt".
    const TCase cases[] = {
        { "byte-order mark", "\xEF\xBB\xBF[General]\nLoad Path=/home/me/todo.txt\n", "/home/me/todo.txt" },
        { "a broken line", "[General]\nthis line is broken\nLoad Path=/home/me/todo.txt\n",
            "/home/me/todo.txt" },
        { "a broken section", "[General\nLoad%20Path=todo.txt\n", "todo.txt" },
        { "an unquoted comma", "[General]\nLoad Path=/home/me/a,b.txt\n", "/home/me/a,b.txt" },
        { "commas and blanks", "[General]\r\nLoad%20Path = /home/me/one, two ,three.txt \r\n",
            "/home/me/one, two ,three.txt" },
        { "a comment after a comma", "[General]\nLoad Path=a,b.txt ; mine\nDate Format=m/d/yy\n", "a,b.txt" },
    };
    std::filesystem::create_directories(Config() + "/Quorvel");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteBytes(SettingsFile(), c.Content);
        EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(ReadLoadPath(QtSettingsStoreFactory()), c.Path); }), "no error");
        EXPECT_EQ(ErrorOf([] { StoreLoadPath(QtSettingsStoreFactory(), "next.txt"); }), "no error");
        // Shows that the new value wins over the line typed by hand, however its key was spelled.
        EXPECT_EQ(ReadLoadPath(QtSettingsStoreFactory()), "next.txt");
    }
}

TEST_F(QtSettingsStoreTest, ReadingAndWritingFailWithTheirMessages)
{
    std::filesystem::create_directories(Config() + "/Quorvel");
    WriteBytes(SettingsFile(), "[General]\nLoad%20Path=@Point(1 2)\n");
    std::string problem;
    // A value that is no string raises nothing: the default comes back and only the problem tells
    // of it.
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(ReadLoadPath(QtSettingsStoreFactory(), &problem), "todo.txt"); }),
        "no error");
    EXPECT_EQ(problem, "Invalid data type for 'Load Path'");

    // The folder turns into a file between opening and writing: the store says why.
    std::filesystem::remove_all(Config() + "/Quorvel");
    // The store is used directly because StoreLoadPath is a single call, with no moment in between
    // to swap the folder.
    TQtSettingsStore store;
    ASSERT_TRUE(store.OpenKey(kSettingsKey, true));
    std::filesystem::remove_all(Config() + "/Quorvel");
    WriteBytes(Config() + "/Quorvel", "a file");
    EXPECT_EQ(
        ErrorOf([&] { store.WriteString(kLoadPathValue, "x.txt"); }), "Failed to set data for 'Load Path'");
    EXPECT_EQ(store.Problem(), SettingsFile() + ": Not a directory");
}

// Settings that cannot be written, or not even read, never take the list with them: the stored
// path is still read where the file can be read, else the default is taken; storing fails
// without an error; and the problem names the path and the system's reason. Root passes
// permission bits, so those cases run as nobody; a folder or a file in the way stops root too.
TEST_F(QtSettingsStoreTest, SettingsThatCannotBeWrittenStillGiveThePath)
{
    struct TCase {
        const char* Name;
        std::function<void()> Arrange;
        bool AsNobody;
        std::string Path; // what reading the path gives
        std::string Problem;
        // False where the file itself reads and only storing meets the folder's permissions; a
        // read-only file is already told of on reading.
        bool ReadingTells = true; // reading alone meets the problem
    };
    const std::string folder = Config() + "/Quorvel";
    // Runs in the parent, before any drop of root, so under root the folder and file are not
    // nobody's own.
    const auto stored = [&](const char* path) {
        std::filesystem::create_directories(folder);
        WriteBytes(SettingsFile(), std::string("[General]\nLoad%20Path=") + path + "\n");
    };
    const TCase cases[] = {
        { "the config folder is a file", [&] { WriteBytes(Config(), "a file"); }, false, "todo.txt",
            folder + ": Not a directory" },
        { "a folder in place of the file", [&] { std::filesystem::create_directories(SettingsFile()); },
            false, "todo.txt", SettingsFile() + ": Is a directory" },
        { "a file in place of the folder",
            [&] {
                std::filesystem::create_directories(Config());
                WriteBytes(folder, "a file");
            },
            false, "todo.txt", SettingsFile() + ": Not a directory" },
        { "a read-only file",
            [&] {
                stored("mine.txt");
                ::chmod(SettingsFile().c_str(), 0444);
            },
            true, "mine.txt", SettingsFile() + ": Permission denied" },
        { "an unreadable file",
            [&] {
                stored("mine.txt");
                ::chmod(SettingsFile().c_str(), 0);
            },
            true, "todo.txt", SettingsFile() + ": Permission denied" },
        { "a read-only folder with a writable file",
            [&] {
                stored("mine.txt");
                ::chmod(SettingsFile().c_str(), 0666);
            },
            true, "mine.txt", folder + ": Permission denied", false },
        { "a read-only config folder", [&] { std::filesystem::create_directories(Config()); }, true,
            "todo.txt", folder + ": Permission denied" },
    };
    // Lets nobody pass through the temporary folder; otherwise its permissions, not the arranged
    // ones, would decide the result.
    ASSERT_EQ(::chmod(FFolder.Path().c_str(), 0755), 0);
    // What stops root stops an ordinary user too.
    for (const TCase& c : cases)
        for (const bool asNobody : { false, true }) {
            if (c.AsNobody && !asNobody)
                continue;
            std::filesystem::remove_all(Config());
            c.Arrange();
            // Left empty when no regular file stands there, which skips the comparison of bytes
            // below.
            const std::string before
                = std::filesystem::is_regular_file(SettingsFile()) ? ReadBytes(SettingsFile()) : "";
            // The child reports by throwing, which comes back in failure.Message; a failed EXPECT
            // in there would not count in the parent.
            const ChildFailure failure = FailureInChild([&] {
                if (asNobody)
                    DropRoot();
                std::string problem;
                const std::string path = ReadLoadPath(QtSettingsStoreFactory(), &problem);
                if (path != c.Path)
                    throw std::runtime_error("read " + path);
                if (problem != (c.ReadingTells ? c.Problem : ""))
                    throw std::runtime_error("told " + problem);
                // Cleared so that the text from reading cannot pass for the one storing must give.
                problem.clear();
                StoreLoadPath(QtSettingsStoreFactory(), "theirs.txt", &problem);
                if (problem != c.Problem)
                    throw std::runtime_error("on storing, told " + problem);
            });
            const std::string name = c.Name + std::string(asNobody ? ", as nobody" : ", as root");
            EXPECT_TRUE(failure.ExitedNormally) << name;
            EXPECT_FALSE(failure.Raised) << name << ": " << failure.Message;
            // A store that fails must leave the old settings byte for byte as they were.
            if (!before.empty()) {
                EXPECT_EQ(ReadBytes(SettingsFile()), before) << name;
            }
        }
    std::filesystem::remove_all(Config());
}
