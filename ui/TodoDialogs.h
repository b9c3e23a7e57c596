#pragma once

#include <QString>

class QWidget;

enum class TFileDialogKind { Open, Save };

// The modal boxes through which the to-do window asks the user something. The program shows
// Qt's dialogs; tests script the answers.
class ITodoDialogs {
public:
    virtual ~ITodoDialogs() = default;

    // A file dialog that opens at fileName. The filter is "label|pattern" pairs, each pattern
    // as a Windows dialog reads it ("*.*" matches every name). True, with the chosen name in
    // fileName, when the user confirmed.
    virtual bool ExecuteFileDialog(
        QWidget* parent, TFileDialogKind kind, const QString& filter, QString& fileName)
        = 0;

    // The one-line input box: the user types at most 255 characters, while a longer text it is
    // given stays whole unless the user shortens it. True, with the edited text in value, on
    // OK; false, with value untouched, on Cancel.
    virtual bool InputQuery(QWidget* parent, const QString& caption, const QString& prompt, QString& value)
        = 0;

    // A notice in a box titled "Listamo".
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;

    // A question in a box titled "Listamo", answered Yes (true) or No.
    virtual bool Confirm(QWidget* parent, const QString& text) = 0;
};
