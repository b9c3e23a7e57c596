#include "FocusReturn.h"

#include <QApplication>

TFocusReturn::TFocusReturn(QWidget* over)
    : FWindow(over ? over->window() : nullptr)
{
}

TFocusReturn::~TFocusReturn()
{
    // A box still open over it (this one was opened from another) keeps the focus.
    if (!FWindow || !FWindow->isVisible() || QApplication::activeModalWidget() != nullptr)
        return;
    FWindow->raise();
    FWindow->activateWindow();
}
