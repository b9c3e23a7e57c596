#include "QtTodoDialogs.h"

#include "InputLengthLimit.h"
#include "WindowModal.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace {
constexpr int kInputBoxMaxLength = 255;
}

QStringList TQtTodoDialogs::QtNameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        // Qt reads the patterns from the last pair of brackets and, with the details hidden,
        // shows what stands before it: the label as the list gives it.
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

void TQtTodoDialogs::SetUpFileDialog(
    QFileDialog& dialog, TFileDialogKind kind, const QString& filter, const QString& fileName)
{
    dialog.setAcceptMode(kind == TFileDialogKind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // Qt's own dialog everywhere: desktop dialogs would show the filter's patterns in its label.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(QtNameFilters(filter));
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
}

bool TQtTodoDialogs::ExecuteFileDialog(
    QWidget* parent, TFileDialogKind kind, const QString& filter, QString& fileName)
{
    QFileDialog dialog(parent);
    SetUpFileDialog(dialog, kind, filter, fileName);
    if (ExecWindowModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().constFirst();
    return true;
}

bool TQtTodoDialogs::InputQuery(
    QWidget* parent, const QString& caption, const QString& prompt, QString& value)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    // After the text is in: the limit applies to what the user types, not to the text given.
    if (auto* edit = dialog.findChild<QLineEdit*>())
        edit->setValidator(new TInputLengthLimit(*edit, kInputBoxMaxLength));
    if (ExecWindowModal(dialog) != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

void TQtTodoDialogs::ShowMessage(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Listamo"), text, QMessageBox::Ok, parent);
    ExecWindowModal(box);
}

bool TQtTodoDialogs::Confirm(QWidget* parent, const QString& text)
{
    QMessageBox box(
        QMessageBox::Question, QStringLiteral("Listamo"), text, QMessageBox::Yes | QMessageBox::No, parent);
    // No is what a stray Return does: it keeps the items.
    box.setDefaultButton(QMessageBox::No);
    return ExecWindowModal(box) == QMessageBox::Yes;
}
