#include "SpokenResult.h"

#include "SpokenNotice.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

TSpokenResult::TSpokenResult(QWidget& window)
    : QObject(&window)
    , FWindow(window)
{
    FNotice = new TSpokenNotice(&window);
    FNotice->setObjectName(QStringLiteral("spokenNotice"));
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
    // Some screen readers (Orca 43) do not speak a changed description; all speak this.
    FNotice->Say(text);
    if (control->accessibleDescription() != text) {
        control->setAccessibleDescription(text); // which tells the change
        return;
    }
    // The text said last, said again (the same day reached once more): still news.
    QAccessibleEvent changed(control, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void TSpokenResult::SetOwnDescription(QWidget& control, const QString& description)
{
    if (&control == FControl)
        FOwnDescription = description;
    else
        control.setAccessibleDescription(description);
}

void TSpokenResult::Restore()
{
    // Gone with the focus, so a window shown again does not say it once more.
    FNotice->Silence();
    if (FControl)
        FControl->setAccessibleDescription(FOwnDescription);
    FControl = nullptr;
}
