#include "SpokenResult.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QWidget>

namespace {
const QLatin1String kNoticeName("spokenNotice");

QAccessibleInterface* NoticeFactory(const QString& /*className*/, QObject* object)
{
    if (object != nullptr && object->isWidgetType() && object->objectName() == kNoticeName)
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}
} // namespace

TSpokenResult::TSpokenResult(QWidget& window)
    : QObject(&window)
    , FWindow(window)
{
    static const bool installed = [] {
        QAccessible::installFactory(NoticeFactory);
        return true;
    }();
    (void)installed;
    // A screen reader speaks a notification that appears; it takes no room and no focus.
    FNotice = new QWidget(&window);
    FNotice->setObjectName(kNoticeName);
    FNotice->setGeometry(0, 0, 0, 0);
    FNotice->hide();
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
    FNotice->hide();
    FNotice->setAccessibleName(text);
    FNotice->show();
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
    // Gone with the focus, so a window shown again does not say it once more.
    FNotice->hide();
    if (FControl)
        FControl->setAccessibleDescription(FOwnDescription);
    FControl = nullptr;
}
