#include "Guard.h"

#include "Text8.h"
#include "WindowModal.h"

#include <QApplication>
#include <QMessageBox>

namespace {
TErrorBox& errorBox()
{
    static TErrorBox box;
    return box;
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
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Listamo"), ToQString(message), QMessageBox::Ok,
        QApplication::activeWindow());
    ExecWindowModal(box);
}
