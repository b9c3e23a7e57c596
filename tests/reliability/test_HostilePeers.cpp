#include "ConnectionOutcome.h"
#include "DesktopFrame.h"
#include "DesktopSocket.h"
#include "RealProgram.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

// Peers that do not play by the rules, against the real running program's tray window: garbage,
// a frame claiming a huge size, a connection that never speaks nor closes, a flood of a thousand
// connections and a connection from another user. The program drops each without harm, hears
// nothing from the other user, keeps no descriptor of theirs, and still answers a real probe and
// a real second start.

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

int Connect(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A connect waits for room in a full backlog only this long.
    const timeval wait { 10, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends what it can without waiting: a receiver that hung up takes no more.
void SendSome(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

std::string Outcome(int fd, std::chrono::seconds limit = 10s)
{
    return ConnectionOutcome(fd, limit);
}

size_t OpenDescriptors(pid_t pid)
{
    size_t count = 0;
    std::error_code ec;
    for ([[maybe_unused]] const auto& entry :
        fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        ++count;
    return count;
}

std::string Frame(TFrameKind kind, uint32_t message, uint32_t size = kFrameSize)
{
    auto bytes = EncodeFrame({ kind, { message, 0, 0 } });
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    return std::string(bytes.begin(), bytes.end());
}

TEST(HostilePeers, TheRunningCopyDropsThemAndStillAnswersItsOwnUser)
{
    TProgramSandbox box;
    const pid_t program = box.Start();
    ASSERT_TRUE(box.WaitUntilAnswering(program)) << "the program did not come up";
    TLinuxDesktop desktop(box.DesktopFolder());
    const auto windows = desktop.EnumWindows();
    ASSERT_EQ(windows.size(), 1u);
    const std::string socket = box.DesktopFolder() + "/" + WindowSocketName(kTrayClassName, windows[0]);
    const size_t descriptorsAtStart = OpenDescriptors(program);

    std::mt19937 random(11);
    std::string garbage(4096, '\0');
    for (char& c : garbage)
        c = static_cast<char>(random());
    const struct {
        const char* Name;
        std::string Bytes;
    } talkers[] = {
        { "random bytes", garbage },
        { "a frame claiming 4 GB, then a megabyte",
            Frame(TFrameKind::Send, WM_TRAYSHOW, 0xFFFFFFFF) + std::string(1 << 20, 'x') },
        { "a show request twice its size",
            Frame(TFrameKind::Post, WM_TRAYSHOW, 2 * kFrameSize) + Frame(TFrameKind::Post, WM_TRAYSHOW) },
        { "a reply sent to the window", Frame(TFrameKind::Reply, WM_TRAYPROBE) },
    };
    for (const auto& talker : talkers) {
        const int fd = Connect(socket);
        ASSERT_GE(fd, 0) << talker.Name;
        SendSome(fd, talker.Bytes);
        EXPECT_EQ(Outcome(fd), "closed") << talker.Name;
        ::close(fd);
        std::cout << "[ peer     ] " << talker.Name << ": connection closed, no reply\n";
    }

    // A thousand connections at once, all left open: a real sender still gets through.
    std::vector<int> flood;
    for (int i = 0; i < 1000; ++i) {
        const int fd = Connect(socket);
        if (fd >= 0)
            flood.push_back(fd);
    }
    EXPECT_EQ(flood.size(), 1000u);
    const auto probeStart = Clock::now();
    const auto probed = TProgramSandbox::ProbeReply(box.DesktopFolder());
    const auto probeTime = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - probeStart);
    EXPECT_EQ(probed, PROBE_REPLY) << "no answer during the flood";
    for (int fd : flood)
        ::close(fd);
    std::cout << "[ peer     ] a flood of " << flood.size()
              << " open connections: a real probe was answered in " << probeTime.count() << " ms during it\n";

    // Another user who can reach the socket (the folders opened up for the test) gets nothing.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(box.Runtime().c_str(), 0711) | ::chmod(box.DesktopFolder().c_str(), 0711)
                | ::chmod(socket.c_str(), 0666),
            0);
        const std::string probe = Frame(TFrameKind::Send, WM_TRAYPROBE);
        const pid_t stranger = ::fork();
        if (stranger == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(10);
            const int fd = Connect(socket);
            if (fd < 0)
                ::_exit(11);
            SendSome(fd, probe);
            const std::string outcome = Outcome(fd);
            ::_exit(outcome == "closed" ? 0 : outcome == "reply" ? 12 : 13);
        }
        int status = 0;
        ::waitpid(stranger, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "status " << status << " (10: could not become nobody, 11: could not connect, 12: answered)";
        ::chmod(box.DesktopFolder().c_str(), 0700);
        ::chmod(box.Runtime().c_str(), 0700);
        std::cout << "[ peer     ] a probe from uid 65534: connection closed, no reply\n";
    } else {
        std::cout << "[ skipped  ] another user's connection: needs root\n";
    }

    // A peer that connects and then neither speaks nor closes is let go after its time, and the
    // program answers meanwhile.
    const int silent = Connect(socket);
    ASSERT_GE(silent, 0);
    EXPECT_EQ(TProgramSandbox::ProbeReply(box.DesktopFolder()), PROBE_REPLY);
    const auto silentSince = Clock::now();
    EXPECT_EQ(Outcome(silent, 20s), "closed") << "a silent connection is held for ever";
    const auto heldFor = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - silentSince);
    // Nothing of the peers stays open.
    ::close(silent);
    const auto deadline = Clock::now() + 10s;
    while (OpenDescriptors(program) > descriptorsAtStart && Clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_LE(OpenDescriptors(program), descriptorsAtStart) << "descriptors of dropped peers are kept";
    std::cout << "[ peer     ] a connection that never spoke nor closed: closed by the program after "
              << heldFor.count() << " ms; " << OpenDescriptors(program) << " descriptors open, "
              << descriptorsAtStart << " at the start\n";

    // Still the one copy: it answers a probe, and a real second start hands off to it.
    EXPECT_EQ(TProgramSandbox::ProbeReply(box.DesktopFolder()), PROBE_REPLY);
    const pid_t second = box.Start({ "after", "the storm" });
    EXPECT_EQ(box.Wait(second, 20s), 0) << "the second start did not hand off";
    EXPECT_FALSE(box.Ended(program));
    EXPECT_EQ(desktop.EnumWindows().size(), 1u);

    ::kill(program, SIGTERM);
    EXPECT_EQ(box.Wait(program, 30s), 0);
}

} // namespace
