#pragma once

#include <QLabel>

// A label that opens something: by a left click, as before, and, for whoever has no mouse, by
// Enter or Space once Tab has reached it. A screen reader finds it as a link (TAccessibleLink).
class TLinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLinkLabel(QWidget* parent = nullptr);

signals:
    void activated();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
