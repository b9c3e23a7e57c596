#include "PlaceholderSelection.h"

#include <QFocusEvent>
#include <QPlainTextEdit>

TPlaceholderSelection::TPlaceholderSelection(QPlainTextEdit& editor, QString placeholder)
    : QObject(&editor)
    , FEditor(editor)
    , FPlaceholder(std::move(placeholder))
{
    editor.installEventFilter(this);
}

bool TPlaceholderSelection::eventFilter(QObject* watched, QEvent* event)
{
    // A click places the caret where it falls, after this; a key or the window's showing keeps
    // the selection.
    if (watched == &FEditor && event->type() == QEvent::FocusIn && !FEditor.isReadOnly()
        && FEditor.toPlainText() == FPlaceholder)
        FEditor.selectAll();
    return false;
}
