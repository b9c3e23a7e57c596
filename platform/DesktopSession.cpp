/*
 * Works out which desktop the program belongs to and gives it one name, whichever way the
 * environment spells it. Current reads the variables and probes X11 where needed; For then decides
 * from its arguments alone, without touching the environment.
 */
#include "DesktopSession.h"

#include <cstdlib>
#include <filesystem>
#include <xcb/xcb.h>

namespace {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool x11Answers(const std::string& display)
{
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool answers = connection && xcb_connection_has_error(connection) == 0;
    // xcb_connect hands back an object even when it fails, so it is released in both cases.
    if (connection)
        xcb_disconnect(connection);
    return answers;
}

} // namespace

TDesktopSession TDesktopSession::Current()
{
    const std::string x11 = env("DISPLAY");
    const std::string wayland = env("WAYLAND_DISPLAY");
    // The probe runs only when both displays are named; with X11 alone the choice is already made.
    const bool reachable = !x11.empty() && (wayland.empty() || x11Answers(x11));
    return For(x11, reachable, wayland, env("XDG_RUNTIME_DIR"));
}

TDesktopSession TDesktopSession::For(const std::string& x11Display, bool x11Reachable,
    const std::string& waylandDisplay, const std::string& waylandRuntimeDir)
{
    TDesktopSession session;
    // X11 wins when it answers or is the only one named. With neither named, the session keeps its
    // defaults.
    if (!x11Display.empty() && (x11Reachable || waylandDisplay.empty())) {
        session.FName = CanonicalX11Display(x11Display);
        session.FX11 = true;
    } else if (!waylandDisplay.empty()) {
        // A name is a socket in the runtime folder, as the Wayland library looks for it.
        std::filesystem::path socket(waylandDisplay);
        // "wayland-0" in "/run/user/1000" becomes "wayland:/run/user/1000/wayland-0"; an absolute
        // path ignores the folder.
        if (socket.is_relative())
            socket = std::filesystem::path(waylandRuntimeDir) / socket;
        session.FName = "wayland:" + socket.lexically_normal().string();
    }
    return session;
}

std::string TDesktopSession::CanonicalX11Display(const std::string& display)
{
    // The last colon is taken, as the host may contain colons itself.
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return display;
    std::string host = display.substr(0, colon);
    // "unix:N" and ":N" are one local server; "unix/host" only names the transport.
    if (host.rfind("unix/", 0) == 0)
        host.erase(0, 5);
    if (host == "unix")
        host.clear();
    const std::string rest = display.substr(colon + 1);
    const size_t dot = rest.find('.');
    const std::string number = rest.substr(0, dot);
    // Nine digits at most keep stoul within range. Anything malformed is returned unchanged.
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
        return display;
    if (dot != std::string::npos
        && (dot + 1 == rest.size() || rest.find_first_not_of("0123456789", dot + 1) != std::string::npos))
        return display;
    // The screen is dropped and leading zeros vanish: "unix:00.1" becomes ":0".
    return host + ":" + std::to_string(std::stoul(number));
}
