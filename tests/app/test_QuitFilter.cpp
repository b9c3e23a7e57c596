#include "QuitFilter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A window that counts the closings it is asked for.
class TCountingWindow : public QWidget {
public:
    int Closings = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++Closings;
        QWidget::closeEvent(event);
    }
};

// The session's end reaches the program as the application's Quit event, sent as the session
// manager's "die" sends it. It goes to the program's own way out, once, and not to Qt's handling,
// which would first close the visible windows (the to-do window's closing steps, notices and all).
TEST(QuitFilter, TheSessionsQuitLeavesByTheProgramsOwnWayOut)
{
    TCountingWindow window;
    window.show();
    int quits = 0;
    TQuitFilter filter([&] { ++quits; });
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(window.Closings, 0);
    EXPECT_TRUE(window.isVisible());

    QEvent other(QEvent::Quit);
    QCoreApplication::sendEvent(&window, &other); // not the application's
    EXPECT_EQ(quits, 1);
}

} // namespace
