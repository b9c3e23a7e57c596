#pragma once

#include <QAccessibleWidget>
#include <vector>

class QHeaderView;

// What a screen reader finds of the toolbar: the header strip as a tool bar named "Toolbar" whose
// children are its sections, each a push button (TAccessibleToolbarButton). Qt would show the
// header as an unnamed filler around its viewport.
class TAccessibleToolbar : public QAccessibleWidget {
public:
    explicit TAccessibleToolbar(QHeaderView* header);
    ~TAccessibleToolbar() override;

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    QHeaderView* Header() const;

    // The buttons are made when first asked for and kept for the header's life, so each keeps
    // one identity on the accessibility bus.
    mutable std::vector<QAccessible::Id> FButtonIds;
};
