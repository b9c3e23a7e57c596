#include "FocusReturn.h"

#include <QApplication>

TFocusReturn::TFocusReturn(QWidget* over)
    : FWindow(over ? over->window() : nullptr)
{
}

TFocusReturn::~TFocusReturn()
{
    if (!FWindow || !FWindow->isVisible())
        return;
    // A box still open over the window (this one was opened from it, or beside it from the tray)
    // takes the focus back, not the window it blocks: the window manager may hand the focus to
    // the window, where keys go nowhere.
    QWidget* back = QApplication::activeModalWidget();
    if (back == nullptr)
        back = FWindow;
    back->raise();
    back->activateWindow();
}
