#include "LinuxDesktopWindow.h"

#include "DesktopSocket.h"
#include "OSError.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Connections waiting for their frame at one time; a flood beyond this is turned away.
constexpr size_t kMaxPending = 64;
constexpr size_t kMaxClassName = 64;
// How long a peer may take to send its frame.
constexpr std::chrono::milliseconds kPeerWait { 2000 };

} // namespace

TLinuxDesktopWindow::TLinuxDesktopWindow(
    const std::string& folder, int folderFd, const std::string& className, TWindowProc proc)
    : FProc(std::move(proc))
{
    if (className.empty() || className.size() > kMaxClassName)
        RaiseOSError(EINVAL);
    FFolderFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    FListener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int error = FFolderFd < 0 || FListener < 0 ? errno : 0;

    // The socket listens under a name no prober looks at, and only then takes the window's name:
    // a prober that found it before listen() would take it for a dead window's and remove it.
    char bindName[32];
    std::snprintf(
        bindName, sizeof bindName, "bind-%016llx", static_cast<unsigned long long>(NewWindowHandle()));
    sockaddr_un address {};
    socklen_t length = 0;
    if (error == 0 && !MakeSocketAddress(folder, FFolderFd, bindName, address, length))
        error = ENAMETOOLONG;
    if (error == 0 && ::bind(FListener, reinterpret_cast<const sockaddr*>(&address), length) != 0)
        error = errno;
    const bool bound = error == 0;
    if (error == 0 && ::listen(FListener, SOMAXCONN) != 0)
        error = errno;
    for (int attempt = 0; attempt < 8 && error == 0; ++attempt) {
        FHandle = NewWindowHandle();
        FSocketName = WindowSocketName(className, FHandle);
        if (::renameat2(FFolderFd, bindName, FFolderFd, FSocketName.c_str(), RENAME_NOREPLACE) == 0)
            break;
        error = errno;
        if (error == EEXIST && attempt < 7)
            error = 0;
    }
    struct stat info { };
    if (error == 0 && ::fstatat(FFolderFd, FSocketName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        FSocketInode = info.st_ino;
    if (error != 0) {
        if (bound)
            ::unlinkat(FFolderFd, bindName, 0);
        if (FListener >= 0)
            ::close(FListener);
        if (FFolderFd >= 0)
            ::close(FFolderFd);
        RaiseOSError(error);
    }
    FSocketPath = folder + "/" + FSocketName;
    FListenNotifier = std::make_unique<QSocketNotifier>(FListener, QSocketNotifier::Read);
    QObject::connect(FListenNotifier.get(), &QSocketNotifier::activated, [this] { acceptPending(); });
}

TLinuxDesktopWindow::~TLinuxDesktopWindow()
{
    FListenNotifier.reset();
    for (auto& [fd, connection] : FConnections)
        ::close(fd);
    FConnections.clear();
    // Take the socket away only while it is still ours, never a newer window's of the same name.
    struct stat info { };
    if (FFolderFd >= 0 && FSocketInode != 0
        && ::fstatat(FFolderFd, FSocketName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
        && info.st_ino == FSocketInode)
        ::unlinkat(FFolderFd, FSocketName.c_str(), 0);
    if (FListener >= 0)
        ::close(FListener);
    if (FFolderFd >= 0)
        ::close(FFolderFd);
    FListener = FFolderFd = -1;
}

void TLinuxDesktopWindow::acceptPending()
{
    for (;;) {
        const int fd = ::accept4(FListener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors: rest a moment instead of spinning on a listener that stays ready.
            if (errno == EMFILE || errno == ENFILE) {
                FListenNotifier->setEnabled(false);
                QTimer::singleShot(100, FListenNotifier.get(),
                    [notifier = FListenNotifier.get()] { notifier->setEnabled(true); });
            }
            return;
        }
        ucred peer {};
        socklen_t size = sizeof peer;
        const bool sameUser
            = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
        if (!sameUser) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<TConnection>();
        connection->Fd = fd;
        connection->Serial = ++FSerial;
        connection->Notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(
            connection->Notifier.get(), &QSocketNotifier::activated, [this, fd] { readFrom(fd); });
        connection->Deadline = std::make_unique<QTimer>();
        connection->Deadline->setSingleShot(true);
        QObject::connect(connection->Deadline.get(), &QTimer::timeout, [this, fd] { drop(fd); });
        connection->Deadline->start(kPeerWait);
        FConnections[fd] = std::move(connection);
        // A real sender's frame is there as soon as it has connected, so it is served at once.
        readFrom(fd);
        // A flood of idle connections cannot lock out a real sender: the oldest idle one goes.
        if (FConnections.size() > kMaxPending) {
            const auto oldest = std::min_element(FConnections.begin(), FConnections.end(),
                [](const auto& a, const auto& b) { return a.second->Serial < b.second->Serial; });
            drop(oldest->first);
        }
    }
}

void TLinuxDesktopWindow::readFrom(int fd)
{
    const auto it = FConnections.find(fd);
    if (it == FConnections.end())
        return;
    TConnection& connection = *it->second;
    while (connection.Have < kFrameSize) {
        const ssize_t n
            = ::recv(fd, connection.Buffer.data() + connection.Have, kFrameSize - connection.Have, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        if (n <= 0)
            return drop(fd);
        connection.Have += static_cast<size_t>(n);
        if (!IsFramePrefix(connection.Buffer.data(), connection.Have))
            return drop(fd);
    }
    const auto frame = DecodeFrame(connection.Buffer.data(), connection.Have);
    if (!frame || frame->Kind == TFrameKind::Reply)
        return drop(fd);

    // The procedure may run a nested event loop (an error box); the connection leaves the table
    // first so nothing in that loop can touch it, and this window may even be gone afterwards.
    auto owned = take(fd);
    if (frame->Kind == TFrameKind::Post) {
        ::close(owned->Fd);
        owned->Fd = -1;
    }
    int64_t result = 0;
    try {
        if (FProc)
            result = FProc(frame->Message);
    } catch (...) {
        // Nothing may unwind into the event loop; the sender gets 0.
    }
    if (owned->Fd >= 0) {
        const auto reply = EncodeFrame({ TFrameKind::Reply, { frame->Message.Msg, 0, result } });
        // A fresh connection's buffer always holds one frame; a peer that left just misses it.
        [[maybe_unused]] const ssize_t sent
            = ::send(owned->Fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(owned->Fd);
        owned->Fd = -1;
    }
    dispose(std::move(owned));
}

std::unique_ptr<TLinuxDesktopWindow::TConnection> TLinuxDesktopWindow::take(int fd)
{
    auto node = FConnections.extract(fd);
    if (node.empty())
        return nullptr;
    auto connection = std::move(node.mapped());
    connection->Notifier->setEnabled(false);
    connection->Deadline->stop();
    return connection;
}

void TLinuxDesktopWindow::drop(int fd)
{
    auto connection = take(fd);
    if (!connection)
        return;
    ::close(connection->Fd);
    connection->Fd = -1;
    dispose(std::move(connection));
}

void TLinuxDesktopWindow::dispose(std::unique_ptr<TConnection> connection)
{
    // Called from the notifier's or the timer's own signal: let Qt delete them once it has left it.
    connection->Notifier.release()->deleteLater();
    connection->Deadline.release()->deleteLater();
}
