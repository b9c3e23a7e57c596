#pragma once

#include <QKeySequence>
#include <functional>

// A key that works on the whole desktop, whichever window has the keyboard: the way back to a
// hidden window without a mouse, where a tray icon takes no keyboard focus.
class IGlobalKey {
public:
    virtual ~IGlobalKey() = default;

    // Takes the key (one key with its modifiers) in place of the one taken before; an empty key
    // only lets go of that one. False when the desktop refused it, for instance because another
    // program holds it. True when the key is taken, or asked for where the desktop answers later:
    // a later refusal then calls OnRefused.
    virtual bool Bind(const QKeySequence& key) = 0;

    std::function<void()> OnPressed;
    std::function<void()> OnRefused;
};
