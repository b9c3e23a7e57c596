#pragma once

#include <string>

// The graphical session a start belongs to, named the same whatever the spelling of its
// display: an X display as ":N" (the screen number and a "unix" host dropped) or "host:N", a
// Wayland socket as "wayland:" and its full path. Where an X server is reachable it names the
// session even beside a Wayland socket: the program then runs on it (XWayland), and a start that
// was given only DISPLAY finds the same session.
class TDesktopSession {
public:
    // From DISPLAY, WAYLAND_DISPLAY and XDG_RUNTIME_DIR; an X server is asked only when both
    // displays are set.
    static TDesktopSession Current();
    // The same from given values; x11Reachable tells whether the X display answers.
    static TDesktopSession For(const std::string& x11Display, bool x11Reachable,
        const std::string& waylandDisplay, const std::string& waylandRuntimeDir);

    // ":N" or "host:N" for an X display as written; itself when it cannot be read as one.
    static std::string CanonicalX11Display(const std::string& display);

    // Empty when there is no display at all.
    const std::string& Name() const { return FName; }
    // The session is an X display: the program runs on the X11 platform there.
    bool X11() const { return FX11; }

private:
    std::string FName;
    bool FX11 = false;
};
