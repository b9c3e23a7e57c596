#include "trayform.h"

#include "Guard.h"
#include "OSError.h"
#include "TaskbarEntry.h"
#include "TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QShowEvent>
#include <algorithm>

namespace {
// The buffer a second start's command line is read into, its terminating zero included.
constexpr size_t kCommandLineBuffer = 260;
} // namespace

TfrmTray::TfrmTray(
    std::unique_ptr<INotifyArea> notifyArea, IDesktop& desktop, TTrayWindowActions actions, QWidget* parent)
    : QWidget(parent)
    , FNotifyArea(std::move(notifyArea))
    , FDesktop(desktop)
    , FActions(std::move(actions))
{
    setObjectName(QStringLiteral("frmTray"));
    setWindowTitle(QStringLiteral("Listamo"));
    // Start-up shows this window for a moment so that FormShow runs; it never reaches the screen.
    setAttribute(Qt::WA_DontShowOnScreen);
    move(515, 454);
    setFixedSize(206, 114);
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/listamo-16.xpm"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/listamo-32.xpm"), QSize(32, 32));
    setWindowIcon(icon);

    tray = new TTrayIcon(*FNotifyArea, this);
    todopopup = new QMenu(this);
    trayabout = todopopup->addAction(QStringLiteral("&About"));
    traysep = todopopup->addSeparator();
    trayaction = todopopup->addAction(QStringLiteral("&Show"));
    trayexit = todopopup->addAction(QStringLiteral("E&xit"));

    tray->SetOnClick([this](QObject* sender) { trayClick(sender); });
    tray->SetOnDblClick([this](QObject* sender) { trayDblClick(sender); });
    tray->SetPopupMenu(todopopup);
    // Queued, so that a command runs once the menu is closed: a tray that draws the menu
    // itself chooses its entries through a bus call, which must be answered before a box
    // opened by the command waits for the user.
    connect(
        trayabout, &QAction::triggered, this, [this] { Guard([&] { trayaboutClick(trayabout); }); },
        Qt::QueuedConnection);
    connect(
        trayaction, &QAction::triggered, this, [this] { Guard([&] { trayactionClick(trayaction); }); },
        Qt::QueuedConnection);
    connect(
        trayexit, &QAction::triggered, this, [this] { Guard([&] { trayexitClick(trayexit); }); },
        Qt::QueuedConnection);
    // A tray that comes or goes after the start takes the to-do window off the taskbar, or
    // gives it its entry back.
    FNotifyArea->SetOnAvailableChanged([this] { Guard([&] { UpdateTaskbarEntry(); }); });

    Guard([&] { FormCreate(this); });
}

TfrmTray::~TfrmTray()
{
    FNotifyArea->SetOnAvailableChanged(nullptr);
    // The icon leaves the notification area while the area is still there.
    delete tray;
}

void TfrmTray::FormCreate(QObject*)
{
    tray->SetIcon(windowIcon());
    tray->SetActive(true);
}

void TfrmTray::FormShow(QObject*)
{
    ShowTodoWindow();
}

void TfrmTray::trayClick(QObject*)
{
    ShowTodoWindow();
}

void TfrmTray::trayDblClick(QObject*)
{
    ShowTodoWindow();
    // Bring the application forward: its most recent window, if that can take the focus.
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr)
        window = QApplication::activeWindow();
    if (window == nullptr)
        window = FTodoWindow;
    if (window != nullptr && window != this && window->isVisible() && window->isEnabled()) {
        window->raise();
        window->activateWindow();
    }
}

void TfrmTray::trayaboutClick(QObject*)
{
    if (FActions.ShowAbout)
        FActions.ShowAbout();
}

void TfrmTray::trayactionClick(QObject*)
{
    ShowTodoWindow();
}

void TfrmTray::trayexitClick(QObject*)
{
    ExitApplication();
}

int64_t TfrmTray::WndProc(const TMessage& message)
{
    switch (message.Msg) {
    case WM_TRAYPROBE:
        return PROBE_REPLY;
    case WM_TRAYSHOW:
        Guard([&] { ShowTodoWindow(); });
        return 0;
    case WM_TRAYCMDLINE:
        // The sender deletes the atom once this returns.
        Guard([&] {
            char buffer[kCommandLineBuffer] = {};
            const size_t copied = FDesktop.GlobalGetAtomName(
                static_cast<TAtom>(message.WParam & 0xFFFF), buffer, kCommandLineBuffer);
            if (copied == 0)
                RaiseOSError(FDesktop.LastError());
            SetCommandLine(std::string(buffer, std::min(copied, kCommandLineBuffer - 1)));
        });
        return 0;
    default:
        return 0;
    }
}

void TfrmTray::SetCommandLine(const std::string& text)
{
    FCommandLine = text;
}

bool TfrmTray::ExitApplication()
{
    if (FActions.CloseTodo && !FActions.CloseTodo())
        return false;
    close();
    if (FActions.Quit)
        FActions.Quit();
    else
        QCoreApplication::exit(0);
    return true;
}

void TfrmTray::KeepOffTaskbar(QWidget* todoWindow)
{
    FTodoWindow = todoWindow;
    UpdateTaskbarEntry();
}

void TfrmTray::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        Guard([&] { FormShow(this); });
}

void TfrmTray::ShowTodoWindow()
{
    UpdateTaskbarEntry();
    if (FActions.ShowTodo)
        FActions.ShowTodo();
}

void TfrmTray::UpdateTaskbarEntry()
{
    // Without a tray to reach it by, the window keeps its entry: it must never be lost.
    if (FTodoWindow)
        TTaskbarEntry::SetSkipTaskbar(FTodoWindow, tray->Active() && FNotifyArea->IsAvailable());
}
