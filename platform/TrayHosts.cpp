#include "TrayHosts.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
// How long the start asks the bus whether the watcher is there; the answer is local.
constexpr int kBusCallTimeoutMs = 2000;
// The XEmbed selection has no cheap notification of its own for a client that does not own
// it, so its owner is looked at this often.
constexpr std::chrono::milliseconds kManagerPollInterval { 1000 };

xcb_connection_t* X11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The offscreen platform answers as X11 too, but without a connection.
    return x11 != nullptr ? x11->connection() : nullptr;
}

// The screen part of DISPLAY ("host:display.screen"), 0 when it names none.
int ScreenNumber()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = display.indexOf(QLatin1Char('.'), colon < 0 ? 0 : colon);
    if (colon < 0 || dot < 0)
        return 0;
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok && screen >= 0 ? screen : 0;
}

} // namespace

TTrayHosts::TTrayHosts(QObject* parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    FSessionBus = bus.isConnected();
    if (FSessionBus) {
        FWatcherWatch = new QDBusServiceWatcher(kWatcherService, bus,
            QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
        connect(FWatcherWatch, &QDBusServiceWatcher::serviceRegistered, this, [this] { SetWatcher(true); });
        connect(
            FWatcherWatch, &QDBusServiceWatcher::serviceUnregistered, this, [this] { SetWatcher(false); });
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("NameHasOwner"));
        ask << kWatcherService;
        const QDBusMessage answer = bus.call(ask, QDBus::Block, kBusCallTimeoutMs);
        FWatcher = answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()
            && answer.arguments().constFirst().toBool();
    }

    if (xcb_connection_t* connection = X11Connection()) {
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(ScreenNumber());
        const xcb_intern_atom_cookie_t cookie
            = xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData());
        if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr)) {
            FManagerAtom = reply->atom;
            std::free(reply);
        }
        if (FManagerAtom != XCB_ATOM_NONE) {
            FManagerPoll.setInterval(kManagerPollInterval);
            connect(&FManagerPoll, &QTimer::timeout, this, &TTrayHosts::PollManager);
            FManagerPoll.start();
            PollManager();
        }
    }
}

TTrayHosts::TTrayHosts(NoWatching, QObject* parent)
    : QObject(parent)
{
}

void TTrayHosts::SetWatcher(bool present)
{
    if (present == FWatcher)
        return;
    FWatcher = present;
    emit Changed();
}

void TTrayHosts::PollManager()
{
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr)
        return;
    bool owned = false;
    const xcb_get_selection_owner_cookie_t cookie = xcb_get_selection_owner(connection, FManagerAtom);
    if (xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(connection, cookie, nullptr)) {
        owned = reply->owner != XCB_WINDOW_NONE;
        std::free(reply);
    }
    if (owned == FManager)
        return;
    FManager = owned;
    emit Changed();
}
