/*
 * Takes one key for the whole desktop by grabbing it on the X root window, and calls OnPressed
 * when a matching press arrives. Bind turns the Qt key into a key symbol, then into a key code,
 * and grabs that code once for each state of the lock keys. The code and modifiers it stores are
 * what nativeEventFilter compares presses with and what Release ungrabs; a code of 0 means that
 * nothing is bound.
 */
#include "X11GlobalKey.h"

#include "XcbConnection.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {
// Caps Lock and Num Lock change the state a key press carries: the key is grabbed with each.
constexpr uint16_t kLocks[] = { 0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2 };
// The modifiers a press is compared by; the lock keys and mouse buttons that its state also
// carries are masked out.
constexpr uint16_t kUsedModifiers
    = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// xcb hands out replies and errors as malloc memory that the caller must free, which plain delete
// must not do.
struct TFree {
    void operator()(void* p) const { std::free(p); }
};
} // namespace

TX11GlobalKey::TX11GlobalKey()
    : FConnection(ToolkitXcbConnection())
{
    if (FConnection == nullptr)
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data;
    if (screen != nullptr)
        FRoot = screen->root;
    // Installed only when there is a connection; the destructor tests the same before it takes the
    // filter out.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TX11GlobalKey::~TX11GlobalKey()
{
    Release();
    if (FConnection != nullptr && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

uint32_t TX11GlobalKey::KeySymOf(int qtKey)
{
    // Letters map to the lower case symbol, the one a key gives without Shift: Key_C is 'a' + 2,
    // or 'c'.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<uint32_t>('a' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<uint32_t>('0' + (qtKey - Qt::Key_0));
    // The function keys' symbols follow one another: F5 is 0xffbe + 4 = 0xffc2.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return 0xffbe + static_cast<uint32_t>(qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_Home:
        return 0xff50;
    case Qt::Key_End:
        return 0xff57;
    case Qt::Key_Insert:
        return 0xff63;
    case Qt::Key_Pause:
        return 0xff13;
    default:
        return 0;
    }
}

xcb_keycode_t TX11GlobalKey::KeyCodeOf(uint32_t keysym) const
{
    const xcb_setup_t* setup = xcb_get_setup(FConnection);
    // Both ends are included: codes 8 to 255 make 248.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, TFree> mapping(
        xcb_get_keyboard_mapping_reply(FConnection,
            xcb_get_keyboard_mapping(FConnection, setup->min_keycode, static_cast<uint8_t>(count)), nullptr));
    // 0 can stand for "no key", as X key codes start at 8.
    if (!mapping)
        return 0;
    // The table holds perCode symbols for each key code in turn, so the symbol in a column of the
    // code at index 3 is at 3 * perCode + column.
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    // The key's own symbol first, then one reached with Shift.
    for (int column = 0; column < std::min(perCode, 2); ++column)
        for (int code = 0; code < count; ++code)
            if (syms[code * perCode + column] == keysym)
                return static_cast<xcb_keycode_t>(setup->min_keycode + code);
    return 0;
}

bool TX11GlobalKey::Bind(const QKeySequence& key)
{
    // The old key is given up first, so a refused new one leaves nothing bound.
    Release();
    if (FConnection == nullptr || FRoot == XCB_WINDOW_NONE || key.count() != 1)
        return false;
    const QKeyCombination combination = key[0];
    const uint32_t keysym = KeySymOf(combination.key());
    const xcb_keycode_t code = keysym != 0 ? KeyCodeOf(keysym) : 0;
    if (code == 0)
        return false;
    const Qt::KeyboardModifiers m = combination.keyboardModifiers();
    uint16_t modifiers = 0;
    if (m.testFlag(Qt::ShiftModifier))
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (m.testFlag(Qt::ControlModifier))
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (m.testFlag(Qt::AltModifier))
        modifiers |= XCB_MOD_MASK_1;
    if (m.testFlag(Qt::MetaModifier))
        modifiers |= XCB_MOD_MASK_4;
    bool taken = true;
    // Each grab is checked with a round trip, and one refusal among the four refuses the key:
    // otherwise it would work or not depending on Caps Lock and Num Lock.
    for (uint16_t lock : kLocks) {
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(
            FConnection, 1, FRoot, modifiers | lock, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Another client's grab of the same key answers BadAccess.
        if (const std::unique_ptr<xcb_generic_error_t, TFree> error {
                xcb_request_check(FConnection, cookie) })
            taken = false;
    }
    // Stored even when a grab failed, as Release needs them to undo the grabs that did succeed and
    // returns at once on a code of 0.
    FKeyCode = code;
    FModifiers = modifiers;
    if (!taken)
        Release();
    return taken;
}

void TX11GlobalKey::Release()
{
    if (FConnection == nullptr || FKeyCode == 0)
        return;
    for (uint16_t lock : kLocks)
        xcb_ungrab_key(FConnection, FKeyCode, FRoot, FModifiers | lock);
    xcb_flush(FConnection);
    FKeyCode = 0;
    FModifiers = 0;
}

bool TX11GlobalKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/)
{
    if (FKeyCode == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event made by SendEvent; it is masked off to leave the type.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    // Ctrl+Alt is stored as 0x0c. With Num Lock on, the press carries 0x1c, and masking with 0x4d
    // gives 0x0c again.
    if (press->detail != FKeyCode || (press->state & kUsedModifiers) != FModifiers || press->event != FRoot)
        return false;
    if (OnPressed)
        OnPressed();
    // True ends the event here, so the toolkit does not handle the press as well.
    return true;
}
