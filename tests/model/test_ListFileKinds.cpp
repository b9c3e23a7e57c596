#include "ChildFailure.h"
#include "Errors.h"
#include "FileBytes.h"
#include "FileContent.h"
#include "FolderEntries.h"
#include "ListFile.h"
#include "ShownItem.h"
#include "TempFolder.h"
#include "TextEncoding.h"

#include <algorithm>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const std::string kHeader = "\"SUBJECT\",\"START DATE\",\"DESCRIPTION\",\"COMPLETED\"";
const std::string kBom = "\xEF\xBB\xBF";

// Today is 15 June 2003 for every test here.
TDateText Dates()
{
    const TDateTime now = EncodeDate(2003, 6, 15) + 0.5;
    return TDateText({}, [now] { return now; });
}

using Item = TShownItem;

std::vector<Item> Items(const TTodoList& list)
{
    return ShownItems(list, Dates());
}

// The header and records joined by one line end, which also ends the last unless told not to.
std::string Joined(const std::vector<std::string>& lines, const std::string& end, bool last = true)
{
    std::string bytes;
    for (size_t i = 0; i < lines.size(); ++i)
        bytes += lines[i] + (i + 1 < lines.size() || last ? end : "");
    return bytes;
}

struct ReadCase {
    const char* Name;
    std::string Bytes;
    std::vector<Item> Items;
    TListEncoding Encoding;
    std::string Saved; // the file after the list read from it is saved over it
};

} // namespace

// Each way of ending lines, with a byte-order mark or without, in either encoding: the items
// the file holds, and what a save of them writes (CR LF line ends; the bytes of the texts and a
// byte-order mark kept).
TEST(ListFileKinds, EveryLineEndMarkAndEncodingReadsItsItems)
{
    const std::string a = "\"a\",\"3/14/03\",\"one\",\"\"";
    const auto b = [](const std::string& end) { return "\"b\",\"3/15/03\",\"two" + end + "lines\",\"x\""; };
    const std::vector<Item> ab
        = { { "a", "one", "3/14/03", false }, { "b", "two\r\nlines", "3/15/03", true } };
    const std::string canonical = Joined({ kHeader, a, b("\r\n") }, "\r\n");
    const std::string cafe1252 = "\"caf\xE9\",\"3/14/03\",\"cr\xE8me br\xFBl\xE9\x65\",\"\"";
    const std::string cafeUtf8 = "\"caf\xC3\xA9\",\"3/14/03\",\"\xE2\x86\x92 cr\xC3\xA8me\",\"\"";

    const ReadCase cases[] = {
        { "CR LF", canonical, ab, TListEncoding::Utf8, canonical },
        { "LF", Joined({ kHeader, a, b("\n") }, "\n"), ab, TListEncoding::Utf8, canonical },
        { "CR", Joined({ kHeader, a, b("\r") }, "\r"), ab, TListEncoding::Utf8, canonical },
        { "CR, none after the last record", Joined({ kHeader, a, b("\r") }, "\r", false), ab,
            TListEncoding::Utf8, canonical },
        { "each line its own end", kHeader + "\r" + a + "\n" + b("\r") + "\r\n", ab, TListEncoding::Utf8,
            canonical },
        { "CR CR LF", Joined({ kHeader, a }, "\r\r\n"), { ab[0] }, TListEncoding::Utf8,
            Joined({ kHeader, a }, "\r\n") },
        { "CR, header only", kHeader + "\r", {}, TListEncoding::Utf8, kHeader + "\r\n" },
        { "CR, Ctrl-Z at the end", Joined({ kHeader, a }, "\r") + "\x1A", { ab[0] }, TListEncoding::Utf8,
            Joined({ kHeader, a }, "\r\n") },
        { "byte-order mark, CR LF", kBom + canonical, ab, TListEncoding::Utf8, kBom + canonical },
        { "byte-order mark, CR", kBom + Joined({ kHeader, a, b("\r") }, "\r"), ab, TListEncoding::Utf8,
            kBom + canonical },
        { "byte-order mark, LF", kBom + Joined({ kHeader, a, b("\n") }, "\n"), ab, TListEncoding::Utf8,
            kBom + canonical },
        { "Windows-1252, CR", Joined({ kHeader, cafe1252 }, "\r"),
            { { "caf\xE9", "cr\xE8me br\xFBl\xE9\x65", "3/14/03", false } }, TListEncoding::Windows1252,
            Joined({ kHeader, cafe1252 }, "\r\n") },
        { "UTF-8, LF", Joined({ kHeader, cafeUtf8 }, "\n"),
            { { "caf\xC3\xA9", "\xE2\x86\x92 cr\xC3\xA8me", "3/14/03", false } }, TListEncoding::Utf8,
            Joined({ kHeader, cafeUtf8 }, "\r\n") },
    };
    TTempFolder folder;
    const std::string path = folder / "todo.txt";
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteBytes(path, c.Bytes);
        TTodoList list;
        ASSERT_EQ(LoadFromFile(list, path, Dates()), TLoadResult::Loaded);
        EXPECT_EQ(Items(list), c.Items);
        EXPECT_EQ(EncodingOf(list), c.Encoding);
        SaveToFile(list, path, Dates());
        EXPECT_EQ(ReadBytes(path), c.Saved);
        // And the file written reads back as the same list.
        TTodoList again;
        ASSERT_EQ(LoadFromFile(again, path, Dates()), TLoadResult::Loaded);
        EXPECT_EQ(Items(again), c.Items);
    }
}

// A byte-order mark belongs to the file: a save over a file without one writes none, and a
// save over a file with one keeps it however many saves follow.
TEST(ListFileKinds, AByteOrderMarkStaysWithItsFile)
{
    TTempFolder folder;
    const std::string marked = folder / "marked.txt";
    const std::string plain = folder / "plain.txt";
    WriteBytes(marked, kBom + kHeader + "\r\n");
    WriteBytes(plain, kHeader + "\r\n");
    TTodoList list;
    list.CreateItem("a", "").StartDate = EncodeDate(2003, 3, 14);
    const std::string text = ListFileText(list, Dates());
    for (int save = 0; save < 2; ++save) {
        SaveToFile(list, marked, Dates());
        SaveToFile(list, plain, Dates());
        EXPECT_EQ(ReadBytes(marked), kBom + text);
        EXPECT_EQ(ReadBytes(plain), text);
    }
    // Content that brings its own mark gets no second one.
    ReplaceFile(marked, [&](std::string& piece) {
        piece = kBom + text;
        return false;
    });
    EXPECT_EQ(ReadBytes(marked), kBom + text);
    // A new file starts without one.
    SaveToFile(list, folder / "new.txt", Dates());
    EXPECT_EQ(ReadBytes(folder / "new.txt"), text);
}

// A FIFO, a device, a socket, a link to one, or a link that leads back to itself is no list:
// loading and saving both refuse it with a message that names the path (and says what is
// there, or the system's reason), without waiting on it,
// and it is left exactly as it was. Each call runs in a child that an alarm ends, so a call
// that waits fails the test instead of hanging it; saves over the link to /dev/null run as
// nobody, so that a save that went wrong could never replace the system's /dev/null.
TEST(ListFileKinds, OnlyARegularFileIsReadOrSavedOver)
{
    TTempFolder folder;
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0666), 0);
    ASSERT_EQ(::symlink("fifo", (folder / "fifo-link").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", (folder / "null-link").c_str()), 0);
    ASSERT_EQ(::symlink("self-link", (folder / "self-link").c_str()), 0);
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = folder / "socket";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    struct SpecialCase {
        const char* Name;
        std::string Path;
        std::string Says; // besides the path
    };
    const SpecialCase cases[] = {
        { "FIFO", folder / "fifo", "is a FIFO (named pipe), not a file" },
        { "link to a FIFO", folder / "fifo-link", "leads to '" + (folder / "fifo") + "', which is a FIFO" },
        { "link to /dev/null", folder / "null-link", "leads to '/dev/null', which is a character device" },
        { "socket", socketPath, "is a socket, not a file" },
        { "link to itself", folder / "self-link", "Too many levels of symbolic links" },
    };
    const auto kind = [](const std::string& path) {
        struct stat status { };
        ::lstat(path.c_str(), &status);
        return std::make_pair(status.st_mode, status.st_ino);
    };
    TTodoList list;
    list.CreateItem("a", "").StartDate = EncodeDate(2003, 3, 14);
    const std::vector<std::string> entries = FolderEntries(folder.Path());
    for (const SpecialCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto before = kind(c.Path);
        const auto nullBefore = kind("/dev/null");
        const ChildFailure load = FailureInChild([&] {
            ::alarm(10);
            TTodoList read;
            LoadFromFile(read, c.Path, Dates());
        });
        const ChildFailure save = FailureInChild([&] {
            ::alarm(10);
            if (c.Path.ends_with("null-link"))
                DropRoot();
            SaveToFile(list, c.Path, Dates());
        });
        for (const ChildFailure& failure : { load, save }) {
            EXPECT_TRUE(failure.ExitedNormally);
            EXPECT_TRUE(failure.Raised);
            EXPECT_GT(failure.Code, 0);
            EXPECT_NE(failure.Message.find("'" + c.Path + "'"), std::string::npos) << failure.Message;
            EXPECT_NE(failure.Message.find(c.Says), std::string::npos) << failure.Message;
        }
        EXPECT_FALSE(ReadFileBytes(c.Path).has_value());
        EXPECT_EQ(kind(c.Path), before);
        EXPECT_EQ(kind("/dev/null"), nullBefore);
        EXPECT_EQ(FolderEntries(folder.Path()), entries);
    }
    // A path relative to the working folder is named in full, and not as a link.
    const ChildFailure relative = FailureInChild([&] {
        ::alarm(10);
        if (::chdir(folder.Path().c_str()) != 0)
            throw std::runtime_error("cannot enter the folder");
        TTodoList read;
        LoadFromFile(read, "fifo", Dates());
    });
    EXPECT_EQ(relative.Message,
        "'" + (folder / "fifo")
            + "' is a FIFO (named pipe), not a file: a list is never read from it or saved over it.");
    ::close(server);
}
