#pragma once

#include "Desktop.h"
#include "DesktopFrame.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

// The receiving side of a window on the Linux desktop: a Unix-domain socket in the desktop's
// folder, watched on the GUI thread. Each connection carries one frame; the window's procedure
// handles it on the GUI thread and a send gets the reply back. Only peers of our own user are
// heard; a malformed, oversized or too slow frame just closes its connection, and nothing
// here ever waits on a peer.
class TLinuxDesktopWindow : public IDesktopWindow {
public:
    // Listens at once; raises EOSError when the socket cannot be made. Needs the GUI thread's
    // event loop (an application object) to handle anything.
    TLinuxDesktopWindow(
        const std::string& folder, int folderFd, const std::string& className, TWindowProc proc);
    ~TLinuxDesktopWindow() override;
    TLinuxDesktopWindow(const TLinuxDesktopWindow&) = delete;
    TLinuxDesktopWindow& operator=(const TLinuxDesktopWindow&) = delete;

    TWindowHandle Handle() const override { return FHandle; }
    const std::string& SocketPath() const { return FSocketPath; }

private:
    struct TConnection {
        int Fd = -1;
        std::unique_ptr<QSocketNotifier> Notifier;
        std::unique_ptr<QTimer> Deadline;
        std::array<uint8_t, kFrameSize> Buffer {};
        size_t Have = 0;
        uint64_t Serial = 0;
    };

    void acceptPending();
    void readFrom(int fd);
    std::unique_ptr<TConnection> take(int fd);
    void drop(int fd);
    static void dispose(std::unique_ptr<TConnection> connection);

    TWindowHandle FHandle = 0;
    std::string FSocketPath;
    std::string FSocketName;
    int FFolderFd = -1;
    int FListener = -1;
    ino_t FSocketInode = 0;
    TWindowProc FProc;
    std::unique_ptr<QSocketNotifier> FListenNotifier;
    std::map<int, std::unique_ptr<TConnection>> FConnections;
    uint64_t FSerial = 0;
};
