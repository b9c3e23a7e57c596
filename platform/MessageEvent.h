#pragma once

#include "Desktop.h"

#include <QEvent>

// A window message carried to a receiver object as a Qt event, so that posted messages go
// through the GUI thread's event queue the way the desktop's messages do.
class TMessageEvent : public QEvent {
public:
    explicit TMessageEvent(const TMessage& message)
        : QEvent(Type())
        , Message(message)
    {
    }

    static QEvent::Type Type()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    TMessage Message;
    // The receiver's reply, for a sender that delivers the event synchronously.
    int64_t Result = 0;
};
