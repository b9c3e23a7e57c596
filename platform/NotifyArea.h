#pragma once

#include <QIcon>
#include <QPointer>
#include <cstdint>
#include <functional>

class QMenu;
class QObject;

// Requests to the notification area.
inline constexpr uint32_t NIM_ADD = 0;
inline constexpr uint32_t NIM_MODIFY = 1;
inline constexpr uint32_t NIM_DELETE = 2;

// Which fields of the record count.
inline constexpr uint32_t NIF_MESSAGE = 1;
inline constexpr uint32_t NIF_ICON = 2;
inline constexpr uint32_t NIF_TIP = 4;

// Mouse activity on an icon, as the lParam of the icon's callback message.
inline constexpr int64_t WM_LBUTTONUP = 514;
inline constexpr int64_t WM_LBUTTONDBLCLK = 515;
inline constexpr int64_t WM_RBUTTONUP = 517;
inline constexpr int64_t WM_MBUTTONUP = 520;

// One icon's record. The sizes are those of the record the notification area has always
// taken (88 bytes, a 64-place tip), so a tip never holds more than 63 characters.
struct NOTIFYICONDATA {
    static constexpr size_t kTipSize = 64;

    uint32_t cbSize = 0;
    // Receives uCallbackMessage (wParam = uID, lParam = the mouse message) as a TMessageEvent.
    QPointer<QObject> hWnd;
    uint32_t uID = 0;
    uint32_t uFlags = 0;
    uint32_t uCallbackMessage = 0;
    QIcon hIcon;
    char szTip[kTipSize] = {};
};

// The desktop's notification area (the system tray).
class INotifyArea {
public:
    virtual ~INotifyArea() = default;

    // Adds, modifies or deletes the icon that the record names; true when the area took it.
    virtual bool Shell_NotifyIcon(uint32_t message, const NOTIFYICONDATA& data) = 0;
    // Whether the desktop has a notification area at all right now.
    virtual bool IsAvailable() const = 0;
    // Called whenever the area comes or goes; replaces the handler given before.
    virtual void SetOnAvailableChanged(std::function<void()> handler) = 0;
    // Gives the area the icon's menu (none: no menu). True when the area opens the menu itself
    // on a right click, drawn by the desktop's tray or popped up by the toolkit; false when the
    // caller must pop it up.
    virtual bool SetContextMenu(QMenu* menu) = 0;
};
