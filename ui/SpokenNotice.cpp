/*
 * Speaks a text by showing a zero-sized widget whose accessible role is Notification.
 */
#include "SpokenNotice.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {
QAccessibleInterface* NoticeFactory(const QString& /*className*/, QObject* object)
{
    if (auto* notice = qobject_cast<TSpokenNotice*>(object))
        return new QAccessibleWidget(notice, QAccessible::Notification);
    return nullptr;
}
} // namespace

TSpokenNotice::TSpokenNotice(QWidget* parent)
    : QWidget(parent)
{
    // Factories serve the whole process, so one is installed however many notices exist.
    static const bool installed = [] {
        QAccessible::installFactory(NoticeFactory);
        return true;
    }();
    (void)installed;
    setGeometry(0, 0, 0, 0);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void TSpokenNotice::Say(const QString& text)
{
    // show() does nothing on a visible widget, so a second text needs this to appear anew.
    hide();
    setAccessibleName(text);
    show();
}

void TSpokenNotice::Silence()
{
    hide();
}
