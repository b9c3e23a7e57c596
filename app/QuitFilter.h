#pragma once

#include <QObject>
#include <functional>

// The application's Quit event is how the session's end (the session manager's "die") and the
// desktop's own quit requests reach a Qt program. Qt's handling of it first closes every visible
// window, which would run the to-do window's closing steps, notices and all, and then ends the
// loop. This takes the event instead and hands it to onQuit, which leaves the way Exit does.
// Needs the application object; one at a time.
class TQuitFilter : public QObject {
public:
    explicit TQuitFilter(std::function<void()> onQuit);
    ~TQuitFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> FOnQuit;
};
