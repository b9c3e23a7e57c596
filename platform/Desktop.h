#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The messages between a new start and the running copy, and the probe's answer.
inline constexpr uint32_t WM_TRAYPROBE = 0x8065;
inline constexpr uint32_t WM_TRAYSHOW = 0x8066;
inline constexpr uint32_t WM_TRAYCMDLINE = 0x8067;
inline constexpr int64_t PROBE_REPLY = 3216;
// Sent before WM_TRAYSHOW when the new start was given an activation token: wParam an atom
// naming the token, lParam its kind. The running copy needs it to take the focus.
inline constexpr uint32_t WM_TRAYTOKEN = 0x8068;
enum class TActivationTokenKind : int64_t { Wayland = 1, StartupId = 2 };
inline constexpr const char* kTrayClassName = "TfrmTray";

// A top-level window of the desktop, as the desktop names it.
using TWindowHandle = uint64_t;
using TAtom = uint16_t;

struct TMessage {
    uint32_t Msg = 0;
    uint64_t WParam = 0;
    int64_t LParam = 0;
};

// Handles a message on the GUI thread and gives the reply.
using TWindowProc = std::function<int64_t(const TMessage&)>;

// A window registered on the desktop; it takes messages until it is destroyed.
class IDesktopWindow {
public:
    virtual ~IDesktopWindow() = default;
    virtual TWindowHandle Handle() const = 0;
};

// The desktop's windows, messages and global atom table, as the start-up and the tray window
// need them. Every wait is bounded: a window that does not answer in time gives no reply.
class IDesktop {
public:
    virtual ~IDesktop() = default;

    // Every top-level window taking part, in the order the desktop gives.
    virtual std::vector<TWindowHandle> EnumWindows() = 0;
    // The window's class name cut to maxChars; empty when it cannot be read (it went away).
    virtual std::string GetClassName(TWindowHandle window, size_t maxChars) = 0;
    // Waits for the window to handle the message; no value when it did not answer.
    virtual std::optional<int64_t> SendMessage(TWindowHandle window, const TMessage& message) = 0;
    // Queues the message and returns at once.
    virtual bool PostMessage(TWindowHandle window, const TMessage& message) = 0;

    // Names of at most 255 characters; 0 on failure (LastError says why).
    virtual TAtom GlobalAddAtom(const std::string& name) = 0;
    // Copies at most size - 1 characters and a terminating zero; gives the number copied, 0 on failure.
    virtual size_t GlobalGetAtomName(TAtom atom, char* buffer, size_t size) = 0;
    virtual void GlobalDeleteAtom(TAtom atom) = 0;
    virtual int LastError() const = 0;

    // Registers a window of this class that handles messages with proc on the GUI thread.
    virtual std::unique_ptr<IDesktopWindow> RegisterWindow(const std::string& className, TWindowProc proc)
        = 0;
};
