#pragma once

#include "TodoDialogs.h"

#include <QString>

// An open or save dialog of the window: it opens with the name last confirmed in it.
class TFileDialog {
public:
    TFileDialog(ITodoDialogs& dialogs, TFileDialogKind kind)
        : FDialogs(dialogs)
        , FKind(kind)
    {
    }

    bool Execute(QWidget* parent)
    {
        QString name = FileName;
        if (!FDialogs.ExecuteFileDialog(parent, FKind, Filter, name))
            return false;
        FileName = name;
        return true;
    }

    QString Filter;
    QString FileName;

private:
    ITodoDialogs& FDialogs;
    TFileDialogKind FKind;
};
