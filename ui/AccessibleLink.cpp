/*
 * Presents a link label to screen readers by adding a name and a press action to Qt's standard
 * widget interface, which handles everything else.
 */
#include "AccessibleLink.h"

#include "LinkLabel.h"

TAccessibleLink::TAccessibleLink(TLinkLabel* label)
    : QAccessibleWidget(label, QAccessible::Link)
{
}

QString TAccessibleLink::text(QAccessible::Text t) const
{
    // A name set explicitly on the widget wins over the label's text.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return static_cast<const TLinkLabel*>(widget())->text();
    return QAccessibleWidget::text(t);
}

QStringList TAccessibleLink::actionNames() const
{
    return QStringList { pressAction() } + QAccessibleWidget::actionNames();
}

void TAccessibleLink::doAction(const QString& actionName)
{
    if (actionName != pressAction()) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    // Opened once the screen reader's call has returned, as for a click.
    auto* label = static_cast<TLinkLabel*>(widget());
    // With the label as context, Qt drops the queued call if the label is destroyed first.
    QMetaObject::invokeMethod(
        label, [label] { emit label->activated(); }, Qt::QueuedConnection);
}
