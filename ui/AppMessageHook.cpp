/*
 * Passes the events the application delivers to one handler, through an event filter on the
 * application object, with a file-level pointer marking the hook in place.
 */
#include "AppMessageHook.h"

#include <QCoreApplication>

namespace {
TAppMessageHook* installedHook = nullptr;
}

TAppMessageHook::TAppMessageHook(THandler handler, QObject* parent)
    : QObject(parent)
    , FHandler(std::move(handler))
{
    if (installedHook)
        QCoreApplication::instance()->removeEventFilter(installedHook);
    QCoreApplication::instance()->installEventFilter(this);
    installedHook = this;
}

TAppMessageHook::~TAppMessageHook()
{
    // A hook that was already replaced must not clear its successor's registration.
    if (installedHook == this) {
        QCoreApplication::instance()->removeEventFilter(this);
        installedHook = nullptr;
    }
}

bool TAppMessageHook::eventFilter(QObject* /*watched*/, QEvent* event)
{
    if (FHandler)
        FHandler(*event);
    return false;
}
