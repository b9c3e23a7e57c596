/*
 * Carries window messages through Qt's event queue to the window procedure and leaves its reply in
 * the event.
 */
#include "MessageWindow.h"

#include "MessageEvent.h"

#include <QCoreApplication>

TMessageWindow::TMessageWindow(TWindowProc proc, QObject* parent)
    : QObject(parent)
    , FProc(std::move(proc))
{
}

void TMessageWindow::PostMessage(const TMessage& message)
{
    // The queue owns the event and deletes it after delivery.
    QCoreApplication::postEvent(this, new TMessageEvent(message));
}

bool TMessageWindow::event(QEvent* event)
{
    if (event->type() != TMessageEvent::Type())
        return QObject::event(event);
    auto* message = static_cast<TMessageEvent*>(event);
    message->Result = FProc ? FProc(message->Message) : 0;
    return true;
}
