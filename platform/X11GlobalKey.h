#pragma once

#include "GlobalKey.h"

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <xcb/xcb.h>

// The desktop-wide key as a grab of the key on the X server's root window, on the toolkit's
// own connection, whose events it picks out before the toolkit sees them.
class TX11GlobalKey : public IGlobalKey, private QAbstractNativeEventFilter {
public:
    // On the toolkit's X connection; none there (another platform) makes Bind refuse every key.
    TX11GlobalKey();
    ~TX11GlobalKey() override;
    TX11GlobalKey(const TX11GlobalKey&) = delete;
    TX11GlobalKey& operator=(const TX11GlobalKey&) = delete;

    bool Bind(const QKeySequence& key) override;

    // The X key symbol of a key the grab can take (letters, digits, F1 to F35, a few others); 0
    // for any other.
    static uint32_t KeySymOf(int qtKey);

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void Release();
    xcb_keycode_t KeyCodeOf(uint32_t keysym) const;

    xcb_connection_t* FConnection = nullptr;
    xcb_window_t FRoot = XCB_WINDOW_NONE;
    xcb_keycode_t FKeyCode = 0;
    uint16_t FModifiers = 0;
};
