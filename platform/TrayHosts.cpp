#include "TrayHosts.h"

#include "XcbConnection.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <cstdlib>
#include <string>
#include <xcb/xcb.h>

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
// How long the start asks the bus whether the watcher is there; the answer is local.
constexpr int kBusCallTimeoutMs = 2000;

// The screen DISPLAY names, read as the X library reads it when Qt connects; 0 when it names none.
int ScreenNumber()
{
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        return 0;
    std::free(host);
    return screen;
}

xcb_window_t RootWindow(xcb_connection_t* connection)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int n = ScreenNumber(); n > 0 && screens.rem > 0; --n)
        xcb_screen_next(&screens);
    return screens.rem > 0 ? screens.data->root : xcb_window_t { XCB_WINDOW_NONE };
}

// Adds to the events this client hears from a window, keeping those it heard already.
void HearStructureOf(xcb_connection_t* connection, xcb_window_t window)
{
    uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    const xcb_get_window_attributes_cookie_t cookie = xcb_get_window_attributes(connection, window);
    if (xcb_get_window_attributes_reply_t* reply
        = xcb_get_window_attributes_reply(connection, cookie, nullptr)) {
        mask |= reply->your_event_mask;
        std::free(reply);
    }
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
}

} // namespace

TTrayHosts::TTrayHosts(QObject* parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    FSessionBus = bus.isConnected();
    if (FSessionBus) {
        auto* watch = new QDBusServiceWatcher(kWatcherService, bus,
            QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
        connect(watch, &QDBusServiceWatcher::serviceRegistered, this, [this] { SetWatcher(true); });
        connect(watch, &QDBusServiceWatcher::serviceUnregistered, this, [this] { SetWatcher(false); });
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("NameHasOwner"));
        ask << kWatcherService;
        const QDBusMessage answer = bus.call(ask, QDBus::Block, kBusCallTimeoutMs);
        FWatcher = answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()
            && answer.arguments().constFirst().toBool();
    }

    if (xcb_connection_t* connection = ToolkitXcbConnection()) {
        FManagerAtom
            = InternAtom(connection, ("_NET_SYSTEM_TRAY_S" + std::to_string(ScreenNumber())).c_str());
        FManagerMessage = InternAtom(connection, "MANAGER");
        const xcb_window_t root = RootWindow(connection);
        if (FManagerAtom != XCB_ATOM_NONE && FManagerMessage != XCB_ATOM_NONE && root != XCB_WINDOW_NONE) {
            // A tray that takes the selection says so to the root window's structure listeners;
            // one that ends destroys the window that owned it. Nothing runs in between.
            HearStructureOf(connection, root);
            QCoreApplication::instance()->installNativeEventFilter(this);
            ReadManager();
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

void TTrayHosts::ReadManager()
{
    xcb_connection_t* connection = ToolkitXcbConnection();
    if (connection == nullptr)
        return;
    const auto selectionOwner = [&] {
        xcb_window_t owner = XCB_WINDOW_NONE;
        const xcb_get_selection_owner_cookie_t cookie = xcb_get_selection_owner(connection, FManagerAtom);
        if (xcb_get_selection_owner_reply_t* reply
            = xcb_get_selection_owner_reply(connection, cookie, nullptr)) {
            owner = reply->owner;
            std::free(reply);
        }
        return owner;
    };
    // An owner that went before it was listened to would never tell of its end: the owner is
    // read again until it is the one listened to.
    xcb_window_t owner = selectionOwner();
    for (int tries = 0; owner != XCB_WINDOW_NONE && owner != FManagerWindow && tries < 3; ++tries) {
        HearStructureOf(connection, owner);
        FManagerWindow = owner;
        owner = selectionOwner();
    }
    FManagerWindow = owner;
    const bool owned = owner != XCB_WINDOW_NONE;
    if (owned == FManager)
        return;
    FManager = owned;
    emit Changed();
}

bool TTrayHosts::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto* sent = static_cast<const xcb_client_message_event_t*>(message);
        if (sent->type == FManagerMessage && sent->format == 32 && sent->data.data32[1] == FManagerAtom)
            ReadManager();
        break;
    }
    case XCB_DESTROY_NOTIFY:
        if (static_cast<const xcb_destroy_notify_event_t*>(message)->window == FManagerWindow
            && FManagerWindow != XCB_WINDOW_NONE)
            ReadManager();
        break;
    default:
        break;
    }
    return false; // the toolkit's own tray support hears them too
}
