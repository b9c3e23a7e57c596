#pragma once

#include "Desktop.h"
#include "NotifyArea.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;
class TTrayIcon;

// What the tray window does to the rest of the program.
struct TTrayWindowActions {
    // Shows the to-do window and raises it (and activates it).
    std::function<void()> ShowTodo;
    // Runs the to-do window's steps for the program's end (closing steps that wait for nobody);
    // false when they failed (the error is shown).
    std::function<bool()> CloseTodo;
    // Shows the About box and returns when it is closed.
    std::function<void()> ShowAbout;
    // Ends the message loop; QCoreApplication::exit(0) when not given.
    std::function<void()> Quit;
};

// The application's main window, never seen: it owns the tray icon and its menu, answers a
// second start's messages and ends the program on Exit. Showing it only runs FormShow.
class TfrmTray : public QWidget {
public:
    TfrmTray(std::unique_ptr<INotifyArea> notifyArea, IDesktop& desktop, TTrayWindowActions actions,
        QWidget* parent = nullptr);
    ~TfrmTray() override;

    TTrayIcon* tray;
    QMenu* todopopup;
    QAction* trayabout;
    QAction* traysep;
    QAction* trayaction;
    QAction* trayexit;

    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void trayClick(QObject* Sender);
    void trayDblClick(QObject* Sender);
    void trayaboutClick(QObject* Sender);
    void trayactionClick(QObject* Sender);
    void trayexitClick(QObject* Sender);

    // The messages of a second start; binds to the desktop transport as its window procedure.
    int64_t WndProc(const TMessage& message);

    void SetCommandLine(const std::string& text);
    const std::string& CommandLine() const { return FCommandLine; }

    // Saves through the to-do window's closing steps, then ends the program. The program
    // keeps running when saving failed; gives whether it is ending.
    bool ExitApplication();

    // Takes the to-do window off the taskbar while the tray icon is there to reach it by,
    // and checks again each time the tray window shows it.
    void KeepOffTaskbar(QWidget* todoWindow);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowTodoWindow();
    void UpdateTaskbarEntry();

    std::unique_ptr<INotifyArea> FNotifyArea;
    IDesktop& FDesktop;
    TTrayWindowActions FActions;
    std::string FCommandLine;
    QPointer<QWidget> FTodoWindow;
};
