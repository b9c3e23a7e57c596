#pragma once

#include <QAccessibleInterface>
#include <QPointer>

class QHeaderView;

// One section of the toolbar as a screen reader sees it: a push button named by the section's
// text, whose Press action does what a click on the section does.
class TAccessibleToolbarButton : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TAccessibleToolbarButton(QHeaderView* header, int section);

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QPointer<QHeaderView> FHeader;
    int FSection;
};
