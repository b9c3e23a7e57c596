#include "SpokenResult.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

TSpokenResult::TSpokenResult(QWidget& window)
    : QObject(&window)
    , FWindow(window)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        if (old != nullptr && old == FControl)
            Restore();
    });
}

void TSpokenResult::Say(const QString& text)
{
    QWidget* control = QApplication::focusWidget();
    if (control == nullptr || control->window() != &FWindow)
        control = &FWindow;
    if (control != FControl) {
        Restore();
        FControl = control;
        FOwnDescription = control->accessibleDescription();
    }
    if (control->accessibleDescription() != text) {
        control->setAccessibleDescription(text); // which tells the change
        return;
    }
    // The text said last, said again (the same day reached once more): still news.
    QAccessibleEvent changed(control, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void TSpokenResult::Restore()
{
    if (FControl)
        FControl->setAccessibleDescription(FOwnDescription);
    FControl = nullptr;
}
