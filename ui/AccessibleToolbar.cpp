/*
 * Presents the header's sections as child buttons, made on demand and found again through Qt's
 * registry by the ids in FButtonIds. That list is indexed by logical section, so a button keeps
 * its slot when sections are moved on screen. Lookups by index and by position both go through
 * child().
 */
#include "AccessibleToolbar.h"

#include "AccessibleToolbarButton.h"

#include <QHeaderView>

TAccessibleToolbar::TAccessibleToolbar(QHeaderView* header)
    : QAccessibleWidget(header, QAccessible::ToolBar)
{
}

TAccessibleToolbar::~TAccessibleToolbar()
{
    // The buttons report no QObject whose destruction could release them, so their registrations
    // end here. Id 0 marks a section never asked for.
    for (QAccessible::Id id : FButtonIds) {
        if (id != 0)
            QAccessible::deleteAccessibleInterface(id);
    }
}

QHeaderView* TAccessibleToolbar::Header() const
{
    return static_cast<QHeaderView*>(widget());
}

QString TAccessibleToolbar::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return QStringLiteral("Toolbar");
    return QAccessibleWidget::text(t);
}

int TAccessibleToolbar::childCount() const
{
    return Header()->count();
}

QAccessibleInterface* TAccessibleToolbar::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    if (FButtonIds.size() <= static_cast<size_t>(index))
        FButtonIds.resize(static_cast<size_t>(index) + 1, 0);
    QAccessible::Id& id = FButtonIds[static_cast<size_t>(index)];
    if (id == 0)
        id = QAccessible::registerAccessibleInterface(new TAccessibleToolbarButton(Header(), index));
    return QAccessible::accessibleInterface(id);
}

// Searches only the buttons already made and creates none; an unknown interface gives -1.
int TAccessibleToolbar::indexOfChild(const QAccessibleInterface* child) const
{
    for (size_t i = 0; i < FButtonIds.size(); ++i) {
        if (FButtonIds[i] != 0 && QAccessible::accessibleInterface(FButtonIds[i]) == child)
            return static_cast<int>(i);
    }
    return -1;
}

QAccessibleInterface* TAccessibleToolbar::childAt(int x, int y) const
{
    const QPoint local = Header()->viewport()->mapFromGlobal(QPoint(x, y));
    if (!Header()->viewport()->rect().contains(local))
        return nullptr;
    // Past the last section the logical index is -1, which child() turns into null.
    return child(Header()->logicalIndexAt(local));
}
