#include "AboutForm.h"
#include "DesktopLock.h"
#include "Guard.h"
#include "LinuxDesktop.h"
#include "QtFileWatcher.h"
#include "QtNotifyArea.h"
#include "QtSettingsStore.h"
#include "QtTodoDialogs.h"
#include "SignalWatcher.h"
#include "Startup.h"
#include "SystemLocale.h"
#include "TrayIcon.h"
#include "todo.h"
#include "trayform.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

// How long a start waits for another start on the same desktop to have its tray window answering.
constexpr std::chrono::milliseconds kLockWait { 5000 };

// The local date and time now, as the to-do window counts days.
TDateTime systemNow()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    ::localtime_r(&now.tv_sec, &local);
    const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
    return EncodeDate(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
               static_cast<unsigned>(local.tm_mday))
        + seconds / 86400.0;
}

// `listamo --help` and `listamo --version` answer on the terminal, as command-line programs do,
// without looking for a running copy. Any other command line is the list's business.
bool answeredInformation(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1)
        return false;
    if (arguments[0] == "--version") {
        std::printf("listamo %s\n", LISTAMO_VERSION);
        return true;
    }
    if (arguments[0] == "--help") {
        std::printf("Usage: listamo [TEXT...]\n"
                    "A to-do list that lives in the notification area.\n"
                    "Only one copy runs per desktop: starting it again shows the running copy's window\n"
                    "and hands it the command line.\n"
                    "\n"
                    "  --help     show this text and exit\n"
                    "  --version  show the version and exit\n");
        return true;
    }
    return false;
}

// Builds the application and runs it until the tray window's Exit (or the session's end).
int runApplication(TLinuxDesktop& desktop, const TStartup& startup, TDesktopLock& lock)
{
    // The to-do window's closing only hides it; the program ends by Exit alone.
    QApplication::setQuitOnLastWindowClosed(false);
    // A StatusNotifierItem tray shows the application's name as the icon's title and id.
    QCoreApplication::setApplicationName(QStringLiteral("Listamo"));

    TfrmTodo* todo = nullptr;
    TTrayWindowActions actions;
    actions.ShowTodo = [&todo] {
        if (todo)
            todo->ShowTodo();
    };
    actions.CloseTodo = [&todo] { return !todo || todo->RunClosingSteps(); };
    // Over the to-do window, which may stay on top of everything else.
    actions.ShowAbout = [&todo] { ShowAboutBox(todo && todo->isVisible() ? todo : nullptr); };
    // Not quit(): that closes the visible windows first, which would run the closing steps
    // (and the save) a second time.
    actions.Quit = [] { QCoreApplication::exit(0); };

    TfrmTray frmTray(std::make_unique<TQtNotifyArea>(), desktop, actions);
    const auto trayWindow = desktop.RegisterWindow(
        kTrayClassName, [&frmTray](const TMessage& message) { return frmTray.WndProc(message); });
    // Starts waiting on the lock go on once this copy's loop answers their probe.
    QTimer::singleShot(0, &frmTray, [&lock] { lock.Release(); });
    if (startup.ParamCount() > 0)
        frmTray.SetCommandLine(startup.CommandLine());

    TTodoServices services;
    services.Clock = systemNow;
    services.DateFormat = SystemDateFormat();
    services.Stores = QtSettingsStoreFactory();
    services.Dialogs = std::make_shared<TQtTodoDialogs>();
    services.SetTrayToolTip = [&frmTray](const std::string& text) { frmTray.tray->SetToolTip(text); };
    services.ListWatcher = std::make_shared<TQtFileWatcher>();
    TfrmTodo frmTodo(std::move(services));
    todo = &frmTodo;
    frmTray.KeepOffTaskbar(&frmTodo);

    // Showing the tray window runs its FormShow, which shows the to-do window.
    frmTray.setVisible(true);
    frmTray.setVisible(false);

    // The session's end and the termination signals leave the way Exit does: saving first.
    const auto exitApplication = [&frmTray] { Guard([&] { frmTray.ExitApplication(); }); };
    TSignalWatcher terminationSignals([&](int) { exitApplication(); });
    QObject::connect(
        qApp, &QGuiApplication::commitDataRequest, &frmTray, [&](QSessionManager&) { exitApplication(); });

    const int code = QApplication::exec();
    todo = nullptr;
    return code;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (answeredInformation(arguments))
        return 0;

    // The toolkit starts only when this start builds the program, or has an error to show, so
    // a second start hands off and ends before any of it loads.
    std::unique_ptr<QApplication> application;
    const auto showError = [&](const std::string& message) {
        if (!application)
            application = std::make_unique<QApplication>(argc, argv);
        ShowError(message);
    };
    try {
        TLinuxDesktop desktop;
        // Taken before the probe and held until this copy's tray window answers, so that of
        // two starts at the same moment the later one finds the earlier one.
        TDesktopLock lock(desktop.LockPath(), kLockWait);
        TStartup startup(desktop, arguments);
        startup.FindRunningInstance();
        startup.JoinCommandLine();
        if (startup.FoundWindow() != 0) {
            lock.Release();
            return startup.RunHandOff(showError);
        }
        application = std::make_unique<QApplication>(argc, argv);
        return runApplication(desktop, startup, lock);
    } catch (const std::exception& e) {
        showError(e.what());
    }
    return 1;
}
