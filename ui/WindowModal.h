#pragma once

#include <QDialog>

// Runs a box or dialog of ours modally over its parent window only, and gives its result.
// Application-modal, it would also block the tray icon's own window and the tray menu, and so
// the only ways to the window and to Exit while it is open.
inline int ExecWindowModal(QDialog& dialog)
{
    dialog.setWindowModality(Qt::WindowModal);
    return dialog.exec();
}
