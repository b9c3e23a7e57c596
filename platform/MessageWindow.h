#pragma once

#include "Desktop.h"

#include <QObject>

// A hidden receiver of window messages: every TMessageEvent that reaches it is handed to its
// window procedure on the GUI thread. Everything else is left to QObject.
class TMessageWindow : public QObject {
public:
    explicit TMessageWindow(TWindowProc proc, QObject* parent = nullptr);

    // Queues the message for this window and returns at once.
    void PostMessage(const TMessage& message);

protected:
    bool event(QEvent* event) override;

private:
    TWindowProc FProc;
};
