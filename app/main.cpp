#include "AboutForm.h"
#include "AccessibleFactory.h"
#include "DesktopLock.h"
#include "DesktopSession.h"
#include "GlobalKeyChoice.h"
#include "Guard.h"
#include "LastChanceSave.h"
#include "LinuxDesktop.h"
#include "NoticeLine.h"
#include "PendingNotices.h"
#include "PortalGlobalKey.h"
#include "QtFileWatcher.h"
#include "QtNotifyArea.h"
#include "QtSettingsStore.h"
#include "QtTodoDialogs.h"
#include "QuitFilter.h"
#include "SessionBus.h"
#include "ShowKey.h"
#include "SignalWatcher.h"
#include "Startup.h"
#include "StateFolder.h"
#include "SystemLocale.h"
#include "TrayIcon.h"
#include "WindowActivation.h"
#include "X11GlobalKey.h"
#include "todo.h"
#include "trayform.h"

#include <QApplication>
#include <QDBusConnection>
#include <QSessionManager>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// How long a start waits for the copy that holds the desktop's lock to answer: it may still be
// loading a long list. One that does not answer by then is stopped or hung.
constexpr std::chrono::milliseconds kAnswerWait { 6000 };
constexpr const char* kNotAnswering = "Listamo is already running on this desktop, but it does not answer.\n"
                                      "Wait a moment and start it again, or end the running copy first.";

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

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
int runApplication(TLinuxDesktop& desktop, const TStartup& startup)
{
    // The to-do window's closing only hides it; the program ends by Exit alone.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallAccessibleFactory();

    TfrmTodo* todo = nullptr;
    TTrayWindowActions actions;
    actions.ShowTodo = [&todo] {
        if (todo)
            todo->ShowTodo();
    };
    actions.CloseTodo = [&todo] { return !todo || todo->RunEndingSteps(); };
    // Over the to-do window, which may stay on top of everything else.
    actions.ShowAbout = [&todo] { ShowAboutBox(todo && todo->isVisible() ? todo : nullptr); };
    // Not quit(): that closes the visible windows first, which would run the closing steps
    // (and the save) a second time.
    actions.Quit = [] { QCoreApplication::exit(0); };

    TfrmTray frmTray(std::make_unique<TQtNotifyArea>(), desktop, actions);
    // Boxes opened from the tray, with no window of ours under them, show the program's icon too.
    QApplication::setWindowIcon(frmTray.windowIcon());
    // A second start's activation token comes just before its show request, which then uses it.
    TWindowActivation activation;
    const auto trayWindow = desktop.RegisterWindow(kTrayClassName, [&](const TMessage& message) -> int64_t {
        if (message.Msg == WM_TRAYTOKEN) {
            char token[256] = {};
            const size_t copied
                = desktop.GlobalGetAtomName(static_cast<TAtom>(message.WParam & 0xFFFF), token, sizeof token);
            const auto kind = static_cast<TActivationTokenKind>(message.LParam);
            if (copied > 0
                && (kind == TActivationTokenKind::Wayland || kind == TActivationTokenKind::StartupId))
                activation.Keep(kind, std::string(token, copied));
            return 0;
        }
        const int64_t result = frmTray.WndProc(message);
        if (message.Msg == WM_TRAYSHOW)
            Guard([&] { activation.Activate(todo); });
        return result;
    });
    if (startup.ParamCount() > 0)
        frmTray.SetCommandLine(startup.CommandLine());

    TTodoServices services;
    services.Clock = systemNow;
    services.DateFormat = SystemDateFormat();
    services.OtherDateFormats = KnownDateFormats();
    services.Stores = QtSettingsStoreFactory();
    services.Dialogs = std::make_shared<TQtTodoDialogs>();
    services.SetTrayToolTip = [&frmTray](const std::string& text) { frmTray.tray->SetToolTip(text); };
    services.ListWatcher = std::make_shared<TQtFileWatcher>();
    // The program's own state, never beside the list: a synced folder would carry it along.
    if (const std::string state = StateFolder(); !state.empty()) {
        services.NoticeFile = state + "/notices";
        services.VersionsFolder = state + "/versions";
    }
    services.Exit = [&frmTray] { frmTray.ExitApplication(); };
    const std::string noticeFile = services.NoticeFile;
    TfrmTodo frmTodo(std::move(services));
    todo = &frmTodo;
    frmTray.KeepOffTaskbar(&frmTodo);

    // The desktop-wide key that shows the window, also where the tray takes no keyboard focus:
    // through the desktop's shortcut portal where it offers one, else an X11 key grab.
    TGlobalKeyChoice showKey(
        std::make_unique<TPortalGlobalKey>(QDBusConnection::sessionBus()), std::make_unique<TX11GlobalKey>());
    showKey.OnPressed = [&frmTray] { Guard([&] { frmTray.trayactionClick(&frmTray); }); };
    const std::string showKeyText = ReadShowKey(QtSettingsStoreFactory());
    // Said in the window too (once), with the way back that is left; the notice line also writes
    // it to the error output.
    const auto notTaken = [showKeyText, &frmTodo] {
        frmTodo.FNotice->TellOnce(QStringLiteral("show key"),
            QStringLiteral("The key %1 to show the window could not be taken. The window comes back when "
                           "listamo is started again: bind that to a key in your desktop's settings (\"man "
                           "listamo\" shows how), or use the tray icon.")
                .arg(QString::fromStdString(showKeyText)));
    };
    showKey.OnRefused = notTaken;
    if (!showKey.Bind(QKeySequence(QString::fromStdString(showKeyText), QKeySequence::PortableText)))
        notTaken();

    // Showing the tray window runs its FormShow, which shows the to-do window.
    frmTray.setVisible(true);
    frmTray.setVisible(false);

    // The session's end and the termination signals leave the way Exit does, saving first; but
    // nothing waits for the user and nothing keeps the program: a list that cannot be saved is
    // written to the error output and kept for the next start to tell, and the program ends with
    // exit code 1.
    const auto exitApplication = [&frmTray, noticeFile] {
        SetErrorBox([noticeFile](const std::string& message) {
            const std::string notice = "On the way out: " + message;
            std::fprintf(stderr, "listamo: %s\n", notice.c_str());
            KeepNotice(noticeFile, notice);
        });
        bool ended = false;
        Guard([&] { ended = frmTray.ExitApplication(); });
        if (!ended)
            QCoreApplication::exit(1);
    };
    TSignalWatcher terminationSignals([&](int) { exitApplication(); });
    TQuitFilter sessionEnd(exitApplication);
    // A request to save the session's state (at logout, or only to save it) saves and carries on:
    // quitting inside it would end the program also when the logout is cancelled.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &frmTray,
        [&frmTodo](QSessionManager&) { frmTodo.SaveForSession(); });

    // The display's end exits from inside the event loop: the list is saved on the way out.
    TLastChanceSave lastChance([&frmTodo] { frmTodo.SaveWithoutDisplay(); });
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
    const TDesktopSession session = TDesktopSession::Current();
    std::unique_ptr<QApplication> application;
    const auto startToolkit = [&] {
        // Beside a reachable X server (XWayland) the program runs on X11, where it can place its
        // window, keep it on top and off the taskbar; a platform the user chose stands. Only this
        // process is told: what it starts (a browser for a link) keeps the session's choice.
        const bool chooseX11 = session.X11() && environment("QT_QPA_PLATFORM").empty();
        if (chooseX11)
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        // Names the desktop entry to the desktop, so a Wayland compositor shows its name and icon.
        QGuiApplication::setDesktopFileName(QStringLiteral(LISTAMO_APP_ID));
        // A StatusNotifierItem tray shows the application's name as the icon's title and id, and a
        // screen reader as the application's. Named before the toolkit starts, so that no screen
        // reader learns the executable's name first. (No display name: Qt would add it to every
        // window caption.)
        QCoreApplication::setApplicationName(QStringLiteral("Listamo"));
        // Started where no session bus runs (startx without D-Bus, ssh -X), the tray, the screen
        // reader's bridge and the portals do without one rather than launch one that stays.
        UseOnlyARunningSessionBus();
        application = std::make_unique<QApplication>(argc, argv);
        if (chooseX11)
            ::unsetenv("QT_QPA_PLATFORM");
    };
    const auto showError = [&](const std::string& message) {
        if (!application)
            startToolkit();
        ShowError(message);
    };
    try {
        TLinuxDesktop desktop(TLinuxDesktop::DefaultFolder(session.Name()));
        // The running copy holds this for its whole life: a start that takes it is the only copy,
        // and of two starts at the same moment only one can.
        TDesktopLock lock(desktop.LockPath(), std::chrono::milliseconds(0));
        TStartup startup(desktop, arguments);
        startup.FindRunningInstance();
        if (startup.FoundWindow() == 0 && !lock.Held())
            startup.WaitForRunningInstance([&lock] { return lock.TryTake(); }, kAnswerWait);
        startup.JoinCommandLine();
        if (startup.FoundWindow() != 0) {
            lock.Release();
            startup.SetActivationTokens(
                environment("XDG_ACTIVATION_TOKEN"), environment("DESKTOP_STARTUP_ID"));
            return startup.RunHandOff(showError);
        }
        // A copy holds the lock but does not answer (stopped, hung): a second one would save over it.
        if (!lock.Held()) {
            showError(kNotAnswering);
            return 1;
        }
        startToolkit();
        return runApplication(desktop, startup);
    } catch (const std::exception& e) {
        showError(e.what());
    }
    return 1;
}
