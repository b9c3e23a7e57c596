/*
 * An event filter on the application object replaces Qt's own handling of Quit with one callback.
 */
#include "QuitFilter.h"

#include <QCoreApplication>
#include <QEvent>

TQuitFilter::TQuitFilter(std::function<void()> onQuit)
    : FOnQuit(std::move(onQuit))
{
    QCoreApplication::instance()->installEventFilter(this);
}

TQuitFilter::~TQuitFilter()
{
    // Null once the application object is destroyed; nothing is left to remove then.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool TQuitFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance())
        return false;
    FOnQuit();
    return true;
}
