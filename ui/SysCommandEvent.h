#pragma once

#include <QEvent>
#include <cstdint>

inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint64_t IDM_ALWAYS_ON_TOP = 99;

// A command chosen in a window's own menu, queued on the application's queue the way the
// desktop queues a system-menu command: the message number and the command in wParam.
class TSysCommandEvent : public QEvent {
public:
    explicit TSysCommandEvent(uint64_t wParam)
        : QEvent(EventType())
        , WParam(wParam)
    {
    }

    static QEvent::Type EventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    uint32_t Msg = WM_SYSCOMMAND;
    uint64_t WParam;
    int64_t LParam = 0;
};
