#pragma once

#include <QObject>
#include <QString>

class QPlainTextEdit;

// Selects an editor's whole text when the editor takes the focus while it holds only a
// placeholder, so that what the user types replaces the placeholder instead of adding to it.
class TPlaceholderSelection : public QObject {
public:
    TPlaceholderSelection(QPlainTextEdit& editor, QString placeholder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit& FEditor;
    QString FPlaceholder;
};
