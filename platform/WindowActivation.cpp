/*
 * Spends a kept token to bring a window forward, and drops it whether or not it could be used.
 * Keep fills one slot for each kind of token; Activate empties both and then picks the path by
 * platform. With an X connection the startup id goes out as a window property, an activation
 * request and a "remove" broadcast. On Wayland the token goes to the compositor through a
 * short-lived registry on a private event queue. Nothing is reported back to the caller on either
 * path.
 */
#include "WindowActivation.h"

#include "XcbConnection.h"
#include "xdg-activation-v1-client-protocol.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <qpa/qplatformnativeinterface.h>
#include <utility>
#include <wayland-client.h>
#include <xcb/xcb.h>

namespace {

// The time stamp a startup id carries after "_TIME"; 0 when it has none.
uint32_t startupTime(const std::string& id)
{
    // The last "_TIME" counts, as the text before it is free and may hold the same letters:
    // "a_TIME1_TIME42" gives 42.
    const size_t at = id.rfind("_TIME");
    if (at == std::string::npos)
        return 0;
    // Five is the length of "_TIME". strtoul stops at the first character that is no digit and
    // gives 0 when there is none.
    return static_cast<uint32_t>(std::strtoul(id.c_str() + at + 5, nullptr, 10));
}

// Tells the launcher that the start it announced is over ("remove"), in the 20-byte pieces of
// the startup notification protocol, so that its busy cursor stops.
void sendStartupRemove(
    xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, const std::string& id)
{
    // Quotes and backslashes in the id are escaped, or the quoted value would end early for the
    // reader: a"b is sent as a\"b.
    std::string text = "remove: ID=\"";
    for (char c : id) {
        if (c == '"' || c == '\\')
            text += '\\';
        text += c;
    }
    text += '"';
    // The closing NUL is part of the message and counted by size(): it is how a receiver knows
    // that the last piece has come.
    text += '\0';
    const xcb_atom_t begin = InternAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = InternAtom(connection, "_NET_STARTUP_INFO");
    if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return;
    // An id of 30 plain characters makes 12 + 30 + 2 = 44 bytes, sent as pieces of 20, 20 and 4.
    for (size_t at = 0; at < text.size(); at += 20) {
        // Zeroed anew for each piece, so that the unused tail of a short last one holds NULs and
        // not bytes of the piece before.
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        // The same window in every piece: a receiver puts the pieces of one message together by
        // it.
        event.window = window;
        event.type = at == 0 ? begin : more;
        std::memcpy(event.data.data8, text.data() + at, std::min<size_t>(20, text.size() - at));
        xcb_send_event(
            connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
}

// The id is set on the window before the activation request, so that a window manager handling the
// request can already read it. The remove message comes last, when the window has asked for the
// focus.
void activateOnX11(xcb_connection_t* connection, QWindow* window, const std::string& startupId)
{
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t property = InternAtom(connection, "_NET_STARTUP_ID");
    const xcb_atom_t utf8 = InternAtom(connection, "UTF8_STRING");
    const xcb_atom_t active = InternAtom(connection, "_NET_ACTIVE_WINDOW");
    if (property != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, property, utf8, 8,
            static_cast<uint32_t>(startupId.size()), startupId.data());
    // A request from an application (source 1) at the time of the user's action.
    if (active != XCB_ATOM_NONE) {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = active;
        event.data.data32[0] = 1;
        // An id without a time stamp gives 0 here, which tells the window manager that the time is
        // not known.
        event.data.data32[1] = startupTime(startupId);
        // Sent to the root window with the substructure masks, which is where a window manager
        // listens; the window meant is named in the event itself.
        xcb_send_event(connection, 0, root,
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
            reinterpret_cast<const char*>(&event));
    }
    sendStartupRemove(connection, root, id, startupId);
    // xcb only buffers the requests above; without the flush they could wait until something else
    // is sent.
    xcb_flush(connection);
}

// Called for each global the registry announces. The data is the address of the caller's pointer,
// which is filled by the first match and left alone afterwards.
void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto** activation = static_cast<xdg_activation_v1**>(data);
    if (!*activation && std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
        *activation = static_cast<xdg_activation_v1*>(
            wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}

// Does nothing, but has to be there: libwayland aborts when an event arrives for an empty listener
// slot.
void onGlobalRemoved(void*, wl_registry*, uint32_t) { }

// Hands the compositor the token for the window's surface, on Qt's own connection but on a queue
// of our own, so that nothing of Qt's is dispatched here.
void activateOnWayland(QWindow* window, const std::string& token)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    auto* surface = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
    if (!display || !surface)
        return;
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    // The queue is set on a wrapper, as the registry made from it inherits the queue from birth.
    // Setting it on the display itself would redirect Qt's proxy, and setting it on a finished
    // registry could come after its first events.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    xdg_activation_v1* activation = nullptr;
    static const wl_registry_listener listener { onGlobal, onGlobalRemoved };
    wl_registry_add_listener(registry, &listener, &activation);
    // Returns once the compositor has announced its globals, with onGlobal run inside the call; a
    // pointer still null after it means that the protocol is not offered.
    wl_display_roundtrip_queue(display, queue);
    if (activation) {
        xdg_activation_v1_activate(activation, token.c_str(), surface);
        xdg_activation_v1_destroy(activation);
    }
    // The registry and the wrapper go before the queue they are attached to.
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapper);
    wl_display_flush(display);
    wl_event_queue_destroy(queue);
}

} // namespace

void TWindowActivation::Keep(TActivationTokenKind kind, std::string token)
{
    (kind == TActivationTokenKind::Wayland ? FWayland : FStartupId) = std::move(token);
}

void TWindowActivation::Activate(QWidget* window)
{
    // Both slots are emptied before any check, so a hidden window or the wrong platform uses the
    // tokens up too, and a stale one cannot serve a later call.
    const std::string wayland = std::exchange(FWayland, {});
    const std::string startupId = std::exchange(FStartupId, {});
    if (!window || !window->isVisible() || !window->windowHandle())
        return;
    if (xcb_connection_t* connection = ToolkitXcbConnection()) {
        if (!startupId.empty())
            activateOnX11(connection, window->windowHandle(), startupId);
        return;
    }
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && !wayland.empty())
        activateOnWayland(window->windowHandle(), wayland);
}
