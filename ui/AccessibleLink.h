#pragma once

#include <QAccessibleWidget>

class TLinkLabel;

// A link label as a screen reader sees it: a link named by its text, with a Press action that
// opens it as a click does.
class TAccessibleLink : public QAccessibleWidget {
public:
    explicit TAccessibleLink(TLinkLabel* label);

    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
};
