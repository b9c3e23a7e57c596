#pragma once

#include "TodoDialogs.h"

#include <QStringList>

class QFileDialog;

// The dialogs the user sees: Qt's file dialogs, input box and message box.
class TQtTodoDialogs : public ITodoDialogs {
public:
    bool ExecuteFileDialog(
        QWidget* parent, TFileDialogKind kind, const QString& filter, QString& fileName) override;
    bool InputQuery(QWidget* parent, const QString& caption, const QString& prompt, QString& value) override;
    void ShowMessage(QWidget* parent, const QString& text) override;
    bool Confirm(QWidget* parent, const QString& text) override;

    // The filter as Qt's file dialog takes it: the labels stay, while a Windows "*.*", which
    // matches every name there, becomes "*", since on Linux "*.*" would hide names without a dot.
    static QStringList QtNameFilters(const QString& filter);
    // Sets the dialog up as the window's dialogs are: no question before overwriting, no
    // demand that an opened file exists, Qt's own dialog, opening at fileName.
    static void SetUpFileDialog(
        QFileDialog& dialog, TFileDialogKind kind, const QString& filter, const QString& fileName);
};
