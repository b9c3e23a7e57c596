#pragma once

#include "Desktop.h"

#include <chrono>
#include <map>
#include <string>
#include <sys/types.h>

// The desktop on Linux: the user's graphical session, that is the user id and the display.
// Its windows, atoms and start-up lock live in one folder of that user under the runtime
// directory (mode 0700, owned by us). A window that takes part listens on a Unix-domain socket
// there; messages are small frames (DesktopFrame.h), one connection per message.
//
// Everything but RegisterWindow is plain POSIX and needs no application object, so a second
// start can find the running copy before the toolkit starts.
class TLinuxDesktop : public IDesktop {
public:
    // How long a send waits for its reply, and a receiver for a peer's frame.
    static constexpr std::chrono::milliseconds kReplyWait { 2000 };

    // Uses (and makes when missing) the desktop's folder. Raises EOSError when the folder
    // cannot be made or is not ours alone.
    explicit TLinuxDesktop(const std::string& folder);
    ~TLinuxDesktop() override;
    TLinuxDesktop(const TLinuxDesktop&) = delete;
    TLinuxDesktop& operator=(const TLinuxDesktop&) = delete;

    // A runtime folder of this user's: $XDG_RUNTIME_DIR when it is ours; without the variable,
    // the login's own /run/user/<uid> when it is a folder of ours that nobody else may write;
    // else, as Qt chooses, <temp>/runtime-<user>; else, when another user made that one first, a folder in
    // the cache folder. Raises EOSError only when not even that can be made.
    static std::string RuntimeFolder();
    // The same with loginFolder in place of /run/user/<uid>.
    static std::string RuntimeFolder(const std::string& loginFolder);
    // The folder for this process's user and that session (TDesktopSession::Name) in RuntimeFolder.
    static std::string DefaultFolder(const std::string& session);
    // The folder for that runtime directory, user and session.
    static std::string FolderFor(const std::string& runtimeDir, uid_t uid, const std::string& session);

    const std::string& Folder() const { return FFolder; }
    // The file whose lock makes starts on this desktop take turns (TDesktopLock).
    std::string LockPath() const { return FFolder + "/lock"; }

    std::vector<TWindowHandle> EnumWindows() override;
    std::string GetClassName(TWindowHandle window, size_t maxChars) override;
    std::optional<int64_t> SendMessage(TWindowHandle window, const TMessage& message) override;
    bool PostMessage(TWindowHandle window, const TMessage& message) override;

    TAtom GlobalAddAtom(const std::string& name) override;
    size_t GlobalGetAtomName(TAtom atom, char* buffer, size_t size) override;
    void GlobalDeleteAtom(TAtom atom) override;
    int LastError() const override { return FLastError; }

    std::unique_ptr<IDesktopWindow> RegisterWindow(const std::string& className, TWindowProc proc) override;

private:
    std::string socketName(TWindowHandle window);
    int connectTo(TWindowHandle window, std::chrono::steady_clock::time_point deadline);
    bool fail(int error);

    std::string FFolder;
    int FFolderFd = -1;
    std::map<TWindowHandle, std::string> FSockets;
    int FLastError = 0;
};
