/*
 * Sets or clears the skip-taskbar state of an X11 window. A window gets one helper object, made at
 * the first request as its child and found again by name, which remembers the wish. A request is
 * applied at once: by a message to the root window if the window is visible, by rewriting its
 * property if not. The event filter rewrites the property at each later show. Without an XCB
 * connection the wish is only stored.
 */
#include "TaskbarEntry.h"

#include "XcbConnection.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>

namespace {

constexpr const char* kEntryName = "listamo-taskbar-entry";

// Before the window is mapped its state is a property that the window manager reads when
// it takes the window on; Qt keeps the atoms it does not manage itself.
void SetStateProperty(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state, xcb_atom_t skip, bool on)
{
    std::vector<xcb_atom_t> atoms;
    const xcb_get_property_cookie_t cookie
        = xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            // The value length is in bytes: 12 bytes make 3 atoms.
            atoms.assign(data, data + xcb_get_property_value_length(reply) / sizeof(xcb_atom_t));
        }
        std::free(reply);
    }
    // Dropped first in either case, so that adding does not list the atom twice.
    std::erase(atoms, skip);
    if (on)
        atoms.push_back(skip);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
        static_cast<uint32_t>(atoms.size()), atoms.data());
}

// A mapped window belongs to the window manager, which takes state changes as requests.
void SendStateRequest(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state, xcb_atom_t skip, bool on)
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = state;
    event.data.data32[0] = on ? 1 : 0; // add or remove
    event.data.data32[1] = skip;
    event.data.data32[3] = 1; // from an application
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&event));
}

} // namespace

// The window is also the parent, so the entry is deleted with it and FWindow does not dangle.
TTaskbarEntry::TTaskbarEntry(QWidget* window)
    : QObject(window)
    , FWindow(window)
{
    setObjectName(kEntryName);
    window->installEventFilter(this);
}

void TTaskbarEntry::SetSkipTaskbar(QWidget* window, bool skip)
{
    if (window == nullptr)
        return;
    // Only direct children are searched, so the entry of a window nested deeper is not mistaken
    // for this one's.
    auto* entry = window->findChild<TTaskbarEntry*>(kEntryName, Qt::FindDirectChildrenOnly);
    if (entry == nullptr)
        entry = new TTaskbarEntry(window);
    entry->FSkip = skip;
    entry->Apply(window->isVisible());
}

bool TTaskbarEntry::SkipsTaskbar(const QWidget* window)
{
    const auto* entry = window->findChild<TTaskbarEntry*>(kEntryName, Qt::FindDirectChildrenOnly);
    return entry != nullptr && entry->FSkip;
}

bool TTaskbarEntry::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends the show event before it maps the window.
    if (watched == FWindow && event->type() == QEvent::Show)
        Apply(false);
    return false;
}

void TTaskbarEntry::Apply(bool mapped)
{
    xcb_connection_t* connection = ToolkitXcbConnection();
    // The window handle is null until Qt makes the native window; FSkip is kept, and the show
    // event applies it.
    if (connection == nullptr || FWindow->windowHandle() == nullptr)
        return;
    const auto window = static_cast<xcb_window_t>(FWindow->windowHandle()->winId());
    const xcb_atom_t state = InternAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = InternAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;
    if (mapped)
        SendStateRequest(connection, window, state, skip, FSkip);
    else
        SetStateProperty(connection, window, state, skip, FSkip);
    // XCB buffers requests; without the flush the change could wait until something else is sent.
    xcb_flush(connection);
}
