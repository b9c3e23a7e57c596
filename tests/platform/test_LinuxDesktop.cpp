/*
 * Tests the desktop that copies of the program share through a private folder holding window
 * sockets and atoms, and the choice of that folder by user, session and environment. A second
 * TLinuxDesktop on the same folder plays the part of another process. A registered window answers
 * from the Qt event loop, so tests that send to one run the sender on a second thread while the
 * test's own thread serves events. Refusals are tested with raw sockets and forked children, and
 * where another user is needed they run as root only.
 */
#include "ConnectionOutcome.h"
#include "DesktopFrame.h"
#include "DesktopLock.h"
#include "DesktopSession.h"
#include "DesktopSocket.h"
#include "Errors.h"
#include "LinuxDesktop.h"
#include "LinuxDesktopWindow.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs the client on another thread while this one, the GUI thread, handles the windows'
// messages: a send blocks its caller until the receiver's event loop has answered.
template <class F> auto whileServing(F&& client)
{
    // The optional spares the result type a default constructor. It is filled before done is set
    // and read only after the join, so the two threads never use it at once.
    std::optional<decltype(client())> result;
    std::atomic<bool> done { false };
    std::thread thread([&] {
        // An exception leaving the client would end the whole process, as nothing catches it on
        // this thread. Clients therefore return what they saw and leave the checking to the
        // caller.
        result.emplace(client());
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The short sleep keeps the waiting loop from using a whole processor.
        std::this_thread::sleep_for(1ms);
    }
    thread.join();
    return std::move(*result);
}

// Serves the event loop until the condition holds or the time is up.
template <class F> bool serveUntil(F&& condition, std::chrono::milliseconds limit = 5s)
{
    const auto deadline = Clock::now() + limit;
    while (!condition() && Clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(1ms);
    }
    // The condition is asked once more, so one that came true in the last round still counts. It
    // must bear being called again after it has held.
    return condition();
}

bool exists(const std::string& path)
{
    // lstat looks at the name itself, so a link whose target is gone still exists here.
    struct stat info { };
    return ::lstat(path.c_str(), &info) == 0;
}

// Connects without the program's own client, so a test can send whatever bytes it likes. The
// caller owns the descriptor, which is -1 when the connection failed.
int connectRaw(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address starts as zeros and its last byte is left out of the copy, so the path always
    // ends in a NUL.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string outcome(int fd, std::chrono::seconds limit = 5s)
{
    return ConnectionOutcome(fd, limit);
}

// The thread is kept with the message to show later that the handler ran on the thread that serves
// the events.
struct Recorded {
    TMessage message;
    std::thread::id thread;
};

// The order of the members matters: the desktop needs the folder's name, and that needs the
// temporary folder. They go in reverse, so the desktop is gone before the folder it works in.
struct LinuxDesktopTest : testing::Test {
    TTempFolder temp { "listamo-desktop" };
    std::string folder = temp / "desk";
    TLinuxDesktop desktop { folder };
    std::vector<Recorded> received;

    std::unique_ptr<IDesktopWindow> registerTray()
    {
        // Messages other than the probe are answered with LParam + 1, so the reply shows which
        // value arrived: -7 gives -6. The handler holds on to the fixture, so the window must go
        // first, as it does when a test keeps it in a local variable.
        return desktop.RegisterWindow(kTrayClassName, [this](const TMessage& message) -> int64_t {
            received.push_back({ message, std::this_thread::get_id() });
            return message.Msg == WM_TRAYPROBE ? PROBE_REPLY : message.LParam + 1;
        });
    }
};

TEST_F(LinuxDesktopTest, TheFolderIsPrivate)
{
    struct stat info { };
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // A folder left open to others is closed again; one that is not ours, or not a folder, is refused.
    ::chmod(folder.c_str(), 0755);
    // Making a second desktop on the folder brings its mode back from 0755 to 0700.
    TLinuxDesktop again(folder);
    ::stat(folder.c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    ASSERT_EQ(::symlink(folder.c_str(), (temp / "link").c_str()), 0);
    // The link leads to a good folder of our own and is refused all the same, because the name
    // itself has to be a folder.
    EXPECT_THROW(TLinuxDesktop(temp / "link"), EOSError);
    // Only root can give a folder away, so this part runs for root alone.
    if (::geteuid() == 0) {
        const std::string foreign = temp / "foreign";
        ::mkdir(foreign.c_str(), 0700);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        try {
            TLinuxDesktop refused(foreign);
            ADD_FAILURE() << "a folder of another user was taken";
        } catch (const EOSError& e) {
            EXPECT_EQ(e.ErrorCode, EACCES);
            // The text is made of the error number, 13 for EACCES on Linux, and the system's words
            // for it.
            EXPECT_EQ(std::string(e.what()), "System Error.  Code: 13.\nPermission denied");
        }
    }
}

TEST(LinuxDesktopFolder, OneFolderPerUserAndDisplay)
{
    const auto x0 = TLinuxDesktop::FolderFor("/run/user/1000", 1000, ":0");
    // The colon is written as %3A, so the display's name takes up a single plain part of the path.
    EXPECT_EQ(x0, "/run/user/1000/listamo-1000-%3A0");
    EXPECT_EQ(TLinuxDesktop::FolderFor("/run/user/1000", 1000, ":0.1"), x0) << "one X server, another screen";
    EXPECT_NE(TLinuxDesktop::FolderFor("/run/user/1000", 1000, ":1"), x0);
    EXPECT_NE(TLinuxDesktop::FolderFor("/run/user/1000", 1001, ":0"), x0);
    EXPECT_NE(TLinuxDesktop::FolderFor("/run/user/1000", 1000, "wayland::0"), x0);
    // Turning odd characters into underscores would put _0 and :0 into one folder, so the escaping
    // has to keep them apart.
    EXPECT_NE(TLinuxDesktop::FolderFor("/run/user/1000", 1000, "_0"), x0);
    // The prefix "wayland:" shrinks to a single w in front of the socket's name.
    EXPECT_EQ(TLinuxDesktop::FolderFor("/r", 5, "wayland:wayland-0"), "/r/listamo-5-wwayland-0");
    // A long name is shortened, but not just cut: 200 and 201 times x begin alike and must still
    // get different folders.
    const auto longPath = TLinuxDesktop::FolderFor("/r", 5, "wayland:" + std::string(200, 'x'));
    EXPECT_LT(longPath.size(), 40u);
    EXPECT_NE(TLinuxDesktop::FolderFor("/r", 5, "wayland:" + std::string(201, 'x')), longPath);
    EXPECT_EQ(TLinuxDesktop::FolderFor("/r", 5, ""), "/r/listamo-5-none");
}

TEST(DesktopSession, OneNamePerSessionWhateverTheSpelling)
{
    const std::string run = "/run/user/1000";
    // The rows fix which display names the session when both are given: X if it answers, else the
    // Wayland socket. With no socket named, the X display is used even when it does not answer, as
    // :0 with reachable false still gives :0.
    const struct {
        const char* what;
        std::string x11;
        bool reachable;
        std::string wayland;
        std::string name;
        bool x11Platform;
    } cases[] = {
        { "an X display", ":0", true, "", ":0", true },
        { "its screen", ":0.1", true, "", ":0", true },
        { "the local transport named", "unix:0", true, "", ":0", true },
        { "named, with a screen", "unix:0.0", true, "", ":0", true },
        { "another X display", ":1", true, "", ":1", true },
        { "a display over the network stays its own", "localhost:10.0", true, "", "localhost:10", true },
        { "a Wayland socket by name", "", false, "wayland-0", "wayland:/run/user/1000/wayland-0", false },
        { "the same socket by path", "", false, "/run/user/1000/wayland-0",
            "wayland:/run/user/1000/wayland-0", false },
        { "another socket", "", false, "wayland-1", "wayland:/run/user/1000/wayland-1", false },
        // Inside a Wayland session with XWayland: the X display names it, with or without WAYLAND_DISPLAY.
        { "XWayland beside the socket", ":0", true, "wayland-0", ":0", true },
        { "XWayland without WAYLAND_DISPLAY", ":0", false, "", ":0", true },
        { "an X display that does not answer beside a socket", ":0", false, "wayland-0",
            "wayland:/run/user/1000/wayland-0", false },
        { "no display", "", false, "", "", false },
    };
    for (const auto& c : cases) {
        const auto session = TDesktopSession::For(c.x11, c.reachable, c.wayland, run);
        EXPECT_EQ(session.Name(), c.name) << c.what;
        EXPECT_EQ(session.X11(), c.x11Platform) << c.what;
    }
    // A runtime folder given with a trailing slash, and a socket path with a double one.
    EXPECT_EQ(TDesktopSession::For("", false, "/run/user/1000//wayland-0", "/run/user/1000/").Name(),
        "wayland:/run/user/1000/wayland-0");
    EXPECT_EQ(TDesktopSession::For("", false, "wayland-0", "/run/user/1000/").Name(),
        "wayland:/run/user/1000/wayland-0");
    // A text that is no display number comes back unchanged, among them one whose number does not
    // fit into 32 bits.
    for (const char* odd : { "nonsense", ":", ":x", ":0.", ":0.x", ":99999999999" })
        EXPECT_EQ(TDesktopSession::CanonicalX11Display(odd), odd) << "left as written";
}

// The members go in reverse order, so the variables are restored before the folder they point into
// is gone. The login's path is only a name here, and a test that needs the folder makes it.
struct RuntimeFolderTest : testing::Test {
    TTempFolder temp { "listamo-runtime" };
    TScopedEnvironment environment;
    // Stands in for /run/user/<uid>, which a test cannot make for itself.
    std::string login = temp / "login";
};

// A start from a shell without XDG_RUNTIME_DIR (ssh, su, cron with DISPLAY set) keys its lock in
// the login's folder, as the copy started in the session did, when that folder is ours alone.
TEST_F(RuntimeFolderTest, AStartWithoutTheVariableUsesTheLoginsFolder)
{
    const std::string tmp = temp / "tmp";
    ::mkdir(tmp.c_str(), 0700);
    // Both places a fallback may land in are moved into the temporary folder, so the user's real
    // ones stay out of the test.
    environment.Set("TMPDIR", tmp);
    environment.Set("XDG_CACHE_HOME", temp / "cache");
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    // The name follows Qt's own fallback, which is built from the user's name.
    const std::string fallback = tmp + "/runtime-" + user->pw_name;
    const bool root = ::geteuid() == 0;
    // The last row shows that the login's folder is tried only when the variable is unset: there
    // it is ours and private, and still the fallback is taken.
    const struct {
        const char* what;
        std::optional<std::string> variable;
        int mode; // of the login's folder; 0 for none
        bool foreign;
        std::string expected;
    } cases[] = {
        { "the variable set to it", login, 0700, false, login },
        { "unset, the folder ours", std::nullopt, 0700, false, login },
        { "unset, the folder ours and readable by others", std::nullopt, 0755, false, login },
        { "unset, no such folder", std::nullopt, 0, false, fallback },
        { "unset, the folder open to all", std::nullopt, 0777, false, fallback },
        { "unset, the folder writable by the group", std::nullopt, 0770, false, fallback },
        { "unset, the folder another user's", std::nullopt, 0700, true, fallback },
        { "set to another user's folder (su, sudo -E)", temp / "other", 0700, false, fallback },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(login);
        // RuntimeFolder makes the fallback itself, so it is removed too, and each row starts
        // without what the row before left behind.
        std::filesystem::remove_all(fallback);
        std::filesystem::remove_all(temp / "other");
        if (c.mode != 0) {
            ASSERT_EQ(::mkdir(login.c_str(), 0700), 0);
            // The umask takes bits away from the mode given to mkdir, but not from chmod's, so
            // 0777 and 0770 stay as the row asks.
            ASSERT_EQ(::chmod(login.c_str(), static_cast<mode_t>(c.mode)), 0);
        }
        // A row needs another user's folder in two cases: the login's folder is to be foreign, or
        // the variable names some other folder.
        if (c.foreign || (c.variable && *c.variable != login)) {
            if (!root)
                continue; // needs root to make folders of another user
            // Where this is the login's folder it already exists, and the chown below is the step
            // that counts. Otherwise it is made first.
            const std::string foreign = c.foreign ? login : *c.variable;
            ::mkdir(foreign.c_str(), 0700);
            ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        }
        if (c.variable)
            environment.Set("XDG_RUNTIME_DIR", *c.variable);
        else
            environment.Unset("XDG_RUNTIME_DIR");
        EXPECT_EQ(TLinuxDesktop::RuntimeFolder(login), c.expected);
    }
    // A link to a folder of ours is not the login's folder.
    std::filesystem::remove_all(login);
    const std::string real = temp / "real";
    ::mkdir(real.c_str(), 0700);
    ASSERT_EQ(::symlink(real.c_str(), login.c_str()), 0);
    EXPECT_EQ(TLinuxDesktop::RuntimeFolder(login), fallback);
}

TEST_F(RuntimeFolderTest, AFolderOfAnotherUserIsNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make folders of another user";
    const std::string own = temp / "own";
    const std::string foreign = temp / "foreign";
    const std::string tmp = temp / "tmp";
    const std::string cache = temp / "cache";
    for (const auto& folder : { own, foreign, tmp })
        ::mkdir(folder.c_str(), 0700);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    environment.Set("TMPDIR", tmp);
    environment.Set("XDG_CACHE_HOME", cache);
    // The array starts as zeros and gethostname is given one byte less, so the name ends in a NUL
    // even when it is cut.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // The test goes on only for user 0, whose name is taken to be root in this path.
    const std::string fallback = tmp + "/runtime-root";
    // The last resort carries the host's name, which keeps machines apart that share one cache
    // folder.
    const std::string last = cache + "/listamo-runtime-" + host;

    environment.Set("XDG_RUNTIME_DIR", own);
    EXPECT_EQ(TLinuxDesktop::RuntimeFolder(login), own);
    environment.Set("XDG_RUNTIME_DIR", foreign);
    // This call also makes the fallback, whose mode is checked below.
    EXPECT_EQ(TLinuxDesktop::RuntimeFolder(login), fallback) << "as Qt falls back";
    struct stat info { };
    ASSERT_EQ(::lstat(fallback.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // The fallback made first by another user, or a link to elsewhere: a folder of ours instead.
    ASSERT_EQ(::chown(fallback.c_str(), 65534, 65534), 0);
    // The fallback still exists but is no longer ours, so the choice moves on to the cache folder.
    EXPECT_EQ(TLinuxDesktop::RuntimeFolder(login), last);
    // The name has to be free before the link can be made in its place.
    ASSERT_EQ(::rmdir(fallback.c_str()), 0);
    ASSERT_EQ(::symlink(own.c_str(), fallback.c_str()), 0);
    // The link leads to a folder that is ours and was accepted above under its own name, but a
    // link is not followed.
    EXPECT_EQ(TLinuxDesktop::RuntimeFolder(login), last);
    ASSERT_EQ(::lstat(last.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // Nothing was put into the other user's folder.
    EXPECT_TRUE(std::filesystem::is_empty(foreign));
}

TEST_F(LinuxDesktopTest, SendsAndPostsReachTheWindowOnTheGuiThread)
{
    const auto window = registerTray();
    // A slash cannot stand in a file name, and the last byte is not valid UTF-8, so the class name
    // has to be encoded for the socket's name and come back whole.
    auto other = desktop.RegisterWindow("odd.name/%\xE9", [](const TMessage&) { return int64_t { 0 }; });
    ASSERT_TRUE(exists(folder + "/" + WindowSocketName(kTrayClassName, window->Handle())));

    // The client thread only fills this in, and the test's thread checks it after the join.
    struct Seen {
        std::vector<TWindowHandle> windows;
        std::string trayClass, otherClass, cut;
        std::optional<int64_t> probe, command;
        bool posted = false;
    };
    const Seen seen = whileServing([&] {
        TLinuxDesktop client(folder); // as another process sees the desktop
        Seen s;
        s.windows = client.EnumWindows();
        s.trayClass = client.GetClassName(window->Handle(), 29);
        s.otherClass = client.GetClassName(other->Handle(), 29);
        // The second argument is the most characters wanted, so 4 cuts TfrmTray to Tfrm.
        s.cut = client.GetClassName(window->Handle(), 4);
        s.probe = client.SendMessage(window->Handle(), { WM_TRAYPROBE, 0, 0 });
        // The WParam uses the upper 32 bits and the LParam is negative, so a value narrowed or
        // read as unsigned on its way would show.
        s.command = client.SendMessage(window->Handle(), { WM_TRAYCMDLINE, 0xFFFFFFFFFFFFC123, -7 });
        s.posted = client.PostMessage(window->Handle(), { WM_TRAYSHOW, 0, 0 });
        return s;
    });
    EXPECT_EQ(seen.windows, (std::vector { window->Handle(), other->Handle() })) << "oldest first";
    EXPECT_EQ(seen.trayClass, "TfrmTray");
    EXPECT_EQ(seen.otherClass, "odd.name/%\xE9");
    EXPECT_EQ(seen.cut, "Tfrm");
    EXPECT_EQ(seen.probe, PROBE_REPLY);
    EXPECT_EQ(seen.command, -6);
    EXPECT_TRUE(seen.posted);

    // A post does not wait for the handler, so the third message may still be under way when the
    // client has finished. The loop is served until it is there.
    ASSERT_TRUE(serveUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received[0].message.Msg, WM_TRAYPROBE);
    EXPECT_EQ(received[1].message.Msg, WM_TRAYCMDLINE);
    EXPECT_EQ(received[1].message.WParam, 0xFFFFFFFFFFFFC123);
    EXPECT_EQ(received[1].message.LParam, -7);
    EXPECT_EQ(received[2].message.Msg, WM_TRAYSHOW);
    for (const auto& r : received)
        EXPECT_EQ(r.thread, std::this_thread::get_id());

    // A destroyed window takes its socket with it.
    const std::string path = folder + "/" + WindowSocketName("odd.name/%\xE9", other->Handle());
    ASSERT_TRUE(exists(path));
    // The handle is copied first, because other is null after the reset.
    const TWindowHandle gone = other->Handle();
    other.reset();
    EXPECT_FALSE(exists(path));
    // A handle without a window gives an empty name and a send without a value.
    EXPECT_EQ(desktop.GetClassName(gone, 29), "");
    EXPECT_FALSE(desktop.SendMessage(gone, { WM_TRAYPROBE, 0, 0 }));
}

TEST_F(LinuxDesktopTest, ASocketWhoseOwnerIsGoneIsNoWindowAndIsCleanedUp)
{
    const std::string name = WindowSocketName(kTrayClassName, 0x1234);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    socklen_t length = 0;
    // The address is made by the helper the program offers for this, so the file gets the name and
    // place a real window's socket would have.
    ASSERT_TRUE(MakeSocketAddress(folder, -1, name, address, length));
    // bind makes the file and closing the descriptor does not remove it, so the name stays behind
    // with no one listening.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
    ::listen(fd, 1);
    ::close(fd); // as a killed copy leaves it

    // Listing goes by the names in the folder, so the dead socket still counts as a window here.
    EXPECT_EQ(desktop.EnumWindows(), std::vector<TWindowHandle> { 0x1234 });
    // The send is what finds out: the connection is refused, and the file is removed along with
    // that answer, so the next listing is empty.
    EXPECT_FALSE(desktop.SendMessage(0x1234, { WM_TRAYPROBE, 0, 0 }));
    EXPECT_EQ(desktop.LastError(), ECONNREFUSED);
    EXPECT_FALSE(exists(folder + "/" + name));
    EXPECT_TRUE(desktop.EnumWindows().empty());
}

TEST_F(LinuxDesktopTest, AWindowThatNeverAnswersHoldsASendOnlyForABoundedTime)
{
    const std::string name = WindowSocketName(kTrayClassName, 0x42);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    socklen_t length = 0;
    ASSERT_TRUE(MakeSocketAddress(folder, -1, name, address, length));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
    ::listen(fd, 4); // listens but never accepts: a hung copy

    const auto start = Clock::now();
    // The kernel completes the connection for a listening socket even though no one accepts it, so
    // the send gets through to its wait for a reply and has to end that by itself. No window of
    // this process takes part, so no events need serving.
    EXPECT_FALSE(desktop.SendMessage(0x42, { WM_TRAYPROBE, 0, 0 }));
    // A timeout is told apart from a refused connection, because only the refused one means that
    // the file may be removed.
    EXPECT_EQ(desktop.LastError(), ETIMEDOUT);
    EXPECT_LT(Clock::now() - start, 10s) << "the wait is bounded";
    EXPECT_TRUE(exists(folder + "/" + name)) << "a live window's socket stays";
    ::close(fd);
}

TEST_F(LinuxDesktopTest, BadFramesAndSlowPeersAreDroppedWithoutHarm)
{
    const auto window = registerTray();
    const std::string path = folder + "/" + WindowSocketName(kTrayClassName, window->Handle());
    auto frame = [](TFrameKind kind, uint32_t size = kFrameSize) {
        auto bytes = EncodeFrame({ kind, { WM_TRAYSHOW, 0, 0 } });
        // Offset 4 holds the frame's length. With the default argument the right value is written
        // over itself, and another one gives a frame that is wrong in its length alone.
        std::memcpy(&bytes[4], &size, 4);
        return std::string(bytes.begin(), bytes.end());
    };
    // The frames made here carry WM_TRAYSHOW and the later probe does not, so one that slipped
    // through to the handler would be seen at the end.
    const struct {
        const char* what;
        std::string bytes;
    } bad[] = {
        { "random bytes", "GET / HTTP/1.1\r\nHost: x\r\n\r\n" },
        { "huge length", frame(TFrameKind::Send, 0x7FFFFFFF) },
        { "a reply sent to a window", frame(TFrameKind::Reply) },
        { "half a frame, then hanging up", frame(TFrameKind::Send).substr(0, 10) },
    };

    const auto results = whileServing([&] {
        std::vector<std::string> outcomes;
        // Peers that connect and say nothing, even a crowd of them, hold up no one else.
        std::vector<int> silent;
        // The silent peers connect first, so the bad frames and the real probe all come behind
        // them.
        for (int i = 0; i < 100; ++i)
            silent.push_back(connectRaw(path));
        for (const auto& b : bad) {
            const int fd = connectRaw(path);
            ::send(fd, b.bytes.data(), b.bytes.size(), MSG_NOSIGNAL);
            // Only the sending side is closed: the window sees the end of the data after 10 bytes,
            // and this side can still read how the window reacts.
            if (std::string(b.what).find("hanging up") != std::string::npos)
                ::shutdown(fd, SHUT_WR);
            outcomes.push_back(outcome(fd));
            ::close(fd);
        }
        TLinuxDesktop client(folder);
        const auto probe = client.SendMessage(window->Handle(), { WM_TRAYPROBE, 0, 0 });
        // The results lie in a fixed order: the four bad peers at 0 to 3, the probe at 4, the
        // silent peer at 5. The checks below count on it.
        outcomes.push_back(probe == PROBE_REPLY ? "answered" : "not answered");
        // A peer that sent nothing is closed only after a time of its own, so this wait gets 10
        // seconds and not the usual 5.
        outcomes.push_back(outcome(silent.back(), 10s));
        for (int fd : silent)
            ::close(fd);
        return outcomes;
    });
    for (size_t i = 0; i < std::size(bad); ++i)
        EXPECT_EQ(results[i], "closed") << bad[i].what;
    EXPECT_EQ(results[std::size(bad)], "answered");
    EXPECT_EQ(results[std::size(bad) + 1], "closed") << "a silent peer is let go after its time";
    // Of all the connections only the probe may reach the handler.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message.Msg, WM_TRAYPROBE);
}

TEST_F(LinuxDesktopTest, AConnectionFromAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const auto window = registerTray();
    const std::string path = folder + "/" + WindowSocketName(kTrayClassName, window->Handle());
    // Let the other user reach the socket at all, so that only the receiver's own check stands.
    ::chmod(temp.Path().c_str(), 0711);
    ::chmod(folder.c_str(), 0711);
    ::chmod(path.c_str(), 0666);

    // The child leaves through _exit in every case, so it runs none of the parent's destructors,
    // which would remove the folder under it, and no further tests.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        const int fd = connectRaw(path);
        if (fd < 0)
            ::_exit(11);
        const auto bytes = EncodeFrame({ TFrameKind::Send, { WM_TRAYPROBE, 0, 0 } });
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // Anything but a closed connection fails: 12 stands for an answer and 13 for any other
        // outcome.
        const std::string result = outcome(fd);
        ::_exit(result == "closed" ? 0 : result == "reply" ? 12 : 13);
    }
    int status = 0;
    bool reaped = false;
    // The window can deal with the child's connection only while events are served, so the parent
    // must not block in waitpid. The flag remembers the reaping, as the condition is asked again
    // afterwards and a second waitpid for the same child would fail.
    ASSERT_TRUE(
        serveUntil([&] { return reaped = reaped || ::waitpid(child, &status, WNOHANG) == child; }, 20s));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10: could not drop to uid 65534, 11: could not connect, 12: answered";
    EXPECT_TRUE(received.empty());
}

// A socket in the desktop's folder that listens as the test says, and answers every frame with
// the reply it is given; for the sender's own checks.
struct ScriptedListener {
    int Fd = -1;
    TWindowHandle Handle = 0x77;

    // Binds but does not listen, so the test decides when that starts and which user does it. The
    // handle is a made-up number that only has to match the socket's name.
    ScriptedListener(const std::string& folder)
    {
        Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        socklen_t length = 0;
        MakeSocketAddress(folder, -1, WindowSocketName(kTrayClassName, Handle), address, length);
        if (::bind(Fd, reinterpret_cast<sockaddr*>(&address), length) != 0)
            ADD_FAILURE() << "bind: " << std::strerror(errno);
    }
    ~ScriptedListener() { ::close(Fd); }

    // Accepts one connection, reads its frame and sends the reply; false when nothing came.
    static bool Answer(int listener, const std::array<uint8_t, kFrameSize>& reply)
    {
        // Waits until someone connects, so it belongs on another thread or in another process than
        // the sender.
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            return false;
        std::array<uint8_t, kFrameSize> frame {};
        // MSG_WAITALL waits for the whole frame even when it comes in parts. The reply is sent in
        // any case, and the result says whether the frame was complete.
        const bool read
            = ::recv(fd, frame.data(), frame.size(), MSG_WAITALL) == static_cast<ssize_t>(frame.size());
        ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(fd);
        return read;
    }
};

TEST_F(LinuxDesktopTest, ASenderTakesOnlyTheReplyToItsOwnMessage)
{
    ScriptedListener listener(folder);
    // Listening starts before the first server thread, so a sender can connect even if that thread
    // has not reached accept yet.
    ASSERT_EQ(::listen(listener.Fd, 4), 0);
    // Every reply carries PROBE_REPLY as its value, so a refusal can come only from the kind or
    // the message number.
    const struct {
        const char* what;
        TDesktopFrame reply;
        std::optional<int64_t> taken;
    } cases[] = {
        { "the reply to the probe", { TFrameKind::Reply, { WM_TRAYPROBE, 0, PROBE_REPLY } }, PROBE_REPLY },
        { "a reply to another message", { TFrameKind::Reply, { WM_TRAYSHOW, 0, PROBE_REPLY } },
            std::nullopt },
        { "a send instead of a reply", { TFrameKind::Send, { WM_TRAYPROBE, 0, PROBE_REPLY } }, std::nullopt },
        { "a post instead of a reply", { TFrameKind::Post, { WM_TRAYPROBE, 0, PROBE_REPLY } }, std::nullopt },
    };
    for (const auto& c : cases) {
        std::thread server([&] { ScriptedListener::Answer(listener.Fd, EncodeFrame(c.reply)); });
        const auto reply = desktop.SendMessage(listener.Handle, { WM_TRAYPROBE, 0, 0 });
        // The thread uses the row by reference, so it has to end before the loop goes on.
        server.join();
        EXPECT_EQ(reply, c.taken) << c.what;
        if (!c.taken) {
            // The error is read only for a refused reply, since a send that worked is not asked
            // for one.
            EXPECT_EQ(desktop.LastError(), EPROTO) << c.what;
        }
    }
}

TEST_F(LinuxDesktopTest, ASenderRefusesAListenerOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // Bound by us, so its file is ours and it is listed; but another user listens on it.
    ScriptedListener listener(folder);
    // Through this pipe the child says that it is listening. Without it the parent could send too
    // early and be refused for the wrong reason.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups, group and user are dropped in this order, since the first two need the rights
        // that the last one gives up.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        // On Linux the connecting side sees as its peer the user who called listen, not the one
        // who called bind, so the child has to make this call itself.
        if (::listen(listener.Fd, 4) != 0)
            ::_exit(11);
        [[maybe_unused]] const ssize_t told = ::write(ready[1], "x", 1);
        // It answers as a running copy would: only the sender's check stands in the way.
        ::_exit(ScriptedListener::Answer(
                    listener.Fd, EncodeFrame({ TFrameKind::Reply, { WM_TRAYPROBE, 0, PROBE_REPLY } }))
                ? 0
                : 12);
    }
    ::close(ready[1]);
    char byte = 0;
    // The parent has closed its own writing end, so if the child ends early the read returns 0 and
    // the test fails without hanging.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other user did not get to listen";
    ::close(ready[0]);

    // The file belongs to us, so the listing takes it for a window, and the refusal has to come
    // from the send.
    EXPECT_EQ(desktop.EnumWindows(), std::vector<TWindowHandle> { listener.Handle });
    EXPECT_EQ(desktop.SendMessage(listener.Handle, { WM_TRAYPROBE, 0, 0 }), std::nullopt);
    EXPECT_EQ(desktop.LastError(), EACCES);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// Socket paths around the size an address holds (108 bytes with its NUL), and far beyond it.
TEST_F(LinuxDesktopTest, AFolderTooDeepForASocketPathStillWorks)
{
    const size_t name = WindowSocketName(kTrayClassName, 1).size();
    // A path of 107 bytes just fits with its NUL, 108 fills the address and leaves no room for it,
    // 109 is one too long, and 300 is far beyond.
    for (const size_t pathSize : { size_t { 107 }, size_t { 108 }, size_t { 109 }, size_t { 300 } }) {
        SCOPED_TRACE(pathSize);
        const size_t base = (temp / "").size();
        // The sizes are unsigned, so a base that is too long would make the subtraction below wrap
        // round to a huge length.
        ASSERT_LT(base + name + 2, pathSize);
        // The base already ends in a slash, and the 1 is for the slash before the socket's name:
        // base + d's + 1 + name comes to exactly pathSize.
        const std::string deep = temp / std::string(pathSize - base - name - 1, 'd');
        ASSERT_EQ((deep + "/" + WindowSocketName(kTrayClassName, 1)).size(), pathSize);
        TLinuxDesktop deepDesktop(deep);
        const auto window
            = deepDesktop.RegisterWindow(kTrayClassName, [](const TMessage&) { return PROBE_REPLY; });
        const auto reply = whileServing([&] {
            TLinuxDesktop client(deep);
            const auto windows = client.EnumWindows();
            // Anything but exactly one listed window gives no value and so fails the check,
            // without reading past an empty list.
            return windows.size() == 1 ? client.SendMessage(windows[0], { WM_TRAYPROBE, 0, 0 })
                                       : std::nullopt;
        });
        EXPECT_EQ(reply, PROBE_REPLY);
    }
}

TEST_F(LinuxDesktopTest, AtomsHoldNamesOfAtMost255CharactersUntilDeleted)
{
    // A second desktop on the folder reads the atoms, which shows that they are shared through it
    // and not kept in the object.
    TLinuxDesktop other(folder);
    const std::string longest(255, 'n');
    const TAtom atom = desktop.GlobalAddAtom(longest);
    // An atom of 0 means that the call failed.
    ASSERT_NE(atom, 0);
    const TAtom second = desktop.GlobalAddAtom("my list.txt");
    ASSERT_NE(second, 0);
    EXPECT_NE(second, atom);

    char buffer[260];
    // The result counts the characters without the closing NUL, so 255 come back in a buffer of
    // 260.
    EXPECT_EQ(other.GlobalGetAtomName(atom, buffer, sizeof buffer), 255u) << "seen from another copy";
    EXPECT_EQ(std::string(buffer), longest);
    // A buffer of 5 holds 4 characters and the NUL, and the name is cut to fit.
    EXPECT_EQ(other.GlobalGetAtomName(second, buffer, 5), 4u);
    EXPECT_STREQ(buffer, "my l");

    desktop.GlobalDeleteAtom(atom);
    EXPECT_EQ(other.GlobalGetAtomName(atom, buffer, sizeof buffer), 0u);
    EXPECT_EQ(other.LastError(), ENOENT);
    // Deleting one atom leaves the other alone: "my list.txt" still has its 11 characters.
    EXPECT_EQ(other.GlobalGetAtomName(second, buffer, sizeof buffer), 11u);

    // One character above the longest name is refused and not cut, with an error of its own that
    // differs from that for an empty name.
    EXPECT_EQ(desktop.GlobalAddAtom(std::string(256, 'n')), 0);
    EXPECT_EQ(desktop.LastError(), ENAMETOOLONG);
    EXPECT_EQ(desktop.GlobalAddAtom(""), 0);
    EXPECT_EQ(desktop.LastError(), EINVAL);
    // The second atom has to go as well, or the folder would not be empty at the end.
    desktop.GlobalDeleteAtom(second);
    // Nothing is left behind: no atom, no half-written name.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(LinuxDesktopTest, TheLockIsTakenInTurn)
{
    TDesktopLock first(desktop.LockPath(), 0ms);
    ASSERT_TRUE(first.Held());
    const auto start = Clock::now();
    // Both locks are in one process and the second must wait all the same. A lock owned by the
    // process, as fcntl's record locks are, would let it through.
    TDesktopLock second(desktop.LockPath(), 50ms);
    EXPECT_FALSE(second.Held());
    EXPECT_GE(Clock::now() - start, 50ms) << "it waited before giving up";
    EXPECT_FALSE(second.TryTake()) << "the holder still lives";
    first.Release();
    // A lock that gave up waiting can still be taken later through the same object.
    EXPECT_TRUE(second.TryTake()) << "the holder is gone";
    TDesktopLock third(desktop.LockPath(), 0ms);
    // The second one holds the lock now, so a newcomer with no time to wait gets nothing.
    EXPECT_FALSE(third.Held());
}

} // namespace
