#pragma once

#include "FocusReturn.h"

#include <QDialog>

// Runs a box or dialog of ours modally over its parent window only, and gives its result; once
// it has closed, that window has the focus again. Application-modal, it would also block the
// tray icon's own window and the tray menu, and so the only ways to the window and to Exit while
// it is open.
inline int ExecWindowModal(QDialog& dialog)
{
    const TFocusReturn back(dialog.parentWidget());
    dialog.setWindowModality(Qt::WindowModal);
    return dialog.exec();
}
