#pragma once

#include <QObject>

class QWidget;

// Keeps a top-level window off the desktop's taskbar, or gives it its entry back, and keeps
// it that way each time the window is shown again (window managers drop the state of a
// window that is hidden). Only X11 has a way to say it; elsewhere the entry stays.
class TTaskbarEntry : public QObject {
public:
    static void SetSkipTaskbar(QWidget* window, bool skip);
    // What was last asked for the window.
    static bool SkipsTaskbar(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TTaskbarEntry(QWidget* window);
    void Apply(bool mapped);

    QWidget* FWindow;
    bool FSkip = false;
};
