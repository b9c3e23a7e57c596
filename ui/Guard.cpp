/*
 * Shows an error through the function given to SetErrorBox, if there is one, else in a message box
 * over the parent that ErrorBoxParent picks at that moment.
 */
#include "Guard.h"

#include "Text8.h"
#include "WindowModal.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace {
TErrorBox& errorBox()
{
    // Built at first use, so a call during static initialisation finds it ready.
    static TErrorBox box;
    return box;
}

QPointer<QWidget>& errorBoxOwner()
{
    // Turns null by itself when the window is destroyed, so a deleted owner is passed over.
    static QPointer<QWidget> owner;
    return owner;
}
} // namespace

void SetErrorBox(TErrorBox box)
{
    errorBox() = std::move(box);
}

void ShowError(const std::string& message)
{
    if (errorBox()) {
        errorBox()(message);
        return;
    }
    QWidget* parent = ErrorBoxParent();
    QMessageBox box(
        QMessageBox::Critical, QStringLiteral("Listamo"), ToQString(message), QMessageBox::Ok, parent);
    ExecWindowModal(box);
}

void SetErrorBoxOwner(QWidget* window)
{
    errorBoxOwner() = window;
}

QWidget* ErrorBoxParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* owner = errorBoxOwner(); owner && owner->isVisible())
        return owner;
    return QApplication::activeWindow();
}
