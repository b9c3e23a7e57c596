"""The desktop-wide key through the desktop's shortcut portal: Debian's real xdg-desktop-portal
frontend on a private session bus, with a small GlobalShortcuts backend of the desktop
(fake_shortcuts_backend.py) beside it. scenarios.py runs these like its own.
"""

import json
import os
import shutil
import sys
import time

import sessions
from sessions import SESSION_USER, SwayDesktop
from xdesktop import Desktop, check, scenario, wait_until

FRONTEND = "/usr/libexec/xdg-desktop-portal"
BACKEND_NAME = "org.freedesktop.impl.portal.desktop.listamotest"
CURRENT_DESKTOP = "listamotest"


class PortalDesktop(Desktop):
    """Xvfb, a private session bus with the portal frontend and the desktop's shortcuts backend,
    openbox and trayer."""

    # What the desktop's backend offers the frontend.
    interfaces = "org.freedesktop.impl.portal.GlobalShortcuts;"

    def _start(self):
        self._start_x()
        self.start_session_bus()
        self.env = dict(self.env, XDG_CURRENT_DESKTOP=CURRENT_DESKTOP, NO_AT_BRIDGE="1")
        if os.access(FRONTEND, os.X_OK):
            self._start_portal()
        self._start_window_manager()
        self._start_tray_host()

    def _start_portal(self):
        portals = os.path.join(self.root, "portals")
        os.makedirs(portals)
        with open(os.path.join(portals, "listamotest.portal"), "w") as f:
            f.write(f"[portal]\nDBusName={BACKEND_NAME}\nInterfaces={self.interfaces}\nUseIn={CURRENT_DESKTOP}\n")
        self.backend_log = os.path.join(self.root, "backend.jsonl")
        backend = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_shortcuts_backend.py")
        self.procs.spawn("shortcuts-backend",
                         [sys.executable, "-B", backend, BACKEND_NAME, self.backend_log], self.env, cwd=self.home)
        wait_until(lambda: self.bus_has(BACKEND_NAME), 10, "the shortcuts backend on the bus")
        self.procs.spawn("xdg-desktop-portal", [FRONTEND, "--verbose"],
                         dict(self.env, XDG_DESKTOP_PORTAL_DIR=portals), cwd=self.home)
        wait_until(lambda: self.bus_has("org.freedesktop.portal.Desktop"), 15,
                   "the portal frontend on the bus")

    def dbus(self, *argv, check_rc=True):
        out = self.run("dbus-send", "--session", "--print-reply", *argv, check_rc=check_rc)
        return out.decode(errors="replace")

    def bus_has(self, name):
        out = self.dbus("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus.NameHasOwner", f"string:{name}", check_rc=False)
        return "boolean true" in out

    def backend_calls(self, call):
        if not os.path.exists(self.backend_log):
            return []
        with open(self.backend_log) as f:
            return [entry for entry in map(json.loads, f) if entry["call"] == call]

    def press_shortcut(self):
        """The user presses the shortcut the backend bound; how many shortcuts it activated."""
        out = self.dbus(f"--dest={BACKEND_NAME}", "/org/freedesktop/portal/desktop",
                        "org.listamo.test.FakeShortcuts.Press")
        return int(out.split()[-1])


def log_text(desk, name="listamo"):
    with open(os.path.join(desk.log_dir, f"{name}.log"), errors="replace") as f:
        return f.read()


@scenario(desktop=PortalDesktop)
def portal_show_key(app, desk):
    """Where the desktop offers the GlobalShortcuts portal, the show key is asked of it (with
    the setting's key as the preferred trigger) and no X key grab is made; the desktop's shortcut
    brings the hidden window back, forward."""
    if not os.access(FRONTEND, os.X_OK):
        raise sessions.Skipped(f"{FRONTEND} is not installed (Debian package xdg-desktop-portal)")
    app.start()
    window = app.wait_active()
    binds = wait_until(lambda: desk.backend_calls("BindShortcuts"), 10,
                       "the program to bind its key at the portal")
    check(len(binds) == 1, f"bound {len(binds)} times: {binds}")
    shortcuts = binds[0]["shortcuts"]
    check(len(shortcuts) == 1 and shortcuts[0]["preferred_trigger"] == "CTRL+ALT+SHIFT+l"
          and shortcuts[0]["description"], f"the shortcuts asked for: {shortcuts}")
    app.close_window(window)
    app.wait_hidden()

    # The portal holds the key, so the X server does not: the key pressed there shows nothing.
    desk.key("ctrl+alt+shift+l")
    time.sleep(1.0)
    check(app.todo_window() is None, "the key pressed on the X server showed the window: an X grab was made")

    check(desk.press_shortcut() == 1, "the backend had no shortcut of the program's session to activate")
    window = app.wait_active()
    check("could not be taken" not in log_text(desk), "the program said its key could not be taken")


class PortalWithoutShortcutsDesktop(PortalDesktop):
    """The same, with a desktop whose portal has no global shortcuts (as most have today): the
    frontend runs, but offers no GlobalShortcuts."""

    interfaces = "org.freedesktop.impl.portal.Inhibit;"


@scenario(desktop=PortalWithoutShortcutsDesktop)
def portal_without_shortcuts(app, desk):
    """Where the desktop's portal runs but offers no global shortcuts, the show key is an X key
    grab: pressed on the X server, it brings the hidden window back."""
    if not os.access(FRONTEND, os.X_OK):
        raise sessions.Skipped(f"{FRONTEND} is not installed (Debian package xdg-desktop-portal)")
    app.start()
    window = app.wait_active()
    app.close_window(window)
    app.wait_hidden()
    # The grab comes once the portal has said no, a moment after the start.
    def shown_by_key():
        desk.key("ctrl+alt+shift+l")
        time.sleep(0.3)
        return app.todo_window()

    wait_until(shown_by_key, 10, "the key pressed on the X server to show the window")
    app.wait_active()
    check(not desk.backend_calls("BindShortcuts"), "the program bound its key at a portal without shortcuts")
    check("could not be taken" not in log_text(desk), "the program said its key could not be taken")


class SwayPortalDesktop(SwayDesktop):
    """Headless sway with no X server (sessions.py), run as another user, with the portal
    frontend and the shortcuts backend on its session bus: where only the portal can give a key."""

    def _start(self):
        super()._start()
        self.env = dict(self.env, XDG_CURRENT_DESKTOP=CURRENT_DESKTOP)
        if not os.access(FRONTEND, os.X_OK):
            return
        # Started before the program, so that the bus never starts Debian's own frontend, which
        # would look for the session's real backends.
        portals = os.path.join(self.root, "portals")
        os.makedirs(portals)
        with open(os.path.join(portals, "listamotest.portal"), "w") as f:
            f.write(f"[portal]\nDBusName={BACKEND_NAME}\n"
                    f"Interfaces=org.freedesktop.impl.portal.GlobalShortcuts;\nUseIn={CURRENT_DESKTOP}\n")
        state = os.path.join(self.root, "backend")
        os.makedirs(state)
        os.chown(state, SESSION_USER, SESSION_USER)
        self.backend_log = os.path.join(state, "backend.jsonl")
        backend = os.path.join(state, "fake_shortcuts_backend.py")
        shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_shortcuts_backend.py"), backend)
        self.procs.spawn("shortcuts-backend",
                         self.as_user(["/usr/bin/python3", "-B", backend, BACKEND_NAME, self.backend_log]),
                         self.env, cwd=self.home)
        wait_until(lambda: self.bus_has(BACKEND_NAME), 10, "the shortcuts backend on the bus")
        self.procs.spawn("xdg-desktop-portal", self.as_user([FRONTEND, "--verbose"]),
                         dict(self.env, XDG_DESKTOP_PORTAL_DIR=portals), cwd=self.home)
        wait_until(lambda: self.bus_has("org.freedesktop.portal.Desktop"), 15,
                   "the portal frontend on the bus")

    backend_calls = PortalDesktop.backend_calls

    def press_shortcut(self):
        out = self.run("dbus-send", "--session", "--print-reply", f"--dest={BACKEND_NAME}",
                       "/org/freedesktop/portal/desktop", "org.listamo.test.FakeShortcuts.Press")
        return int(out.split()[-1])


@scenario(desktop=SwayPortalDesktop)
def portal_show_key_wayland(app, desk):
    """On Wayland with no X server, where no program may grab a key, the show key comes through
    the portal: the desktop's shortcut brings the hidden window back."""
    if os.geteuid() != 0:
        raise sessions.Skipped("the session runs as another user: that needs root")
    if not os.access(FRONTEND, os.X_OK):
        raise sessions.Skipped(f"{FRONTEND} is not installed (Debian package xdg-desktop-portal)")
    first = app.start()

    def todo_view():
        return desk.todo_view([first.pid])

    view = wait_until(todo_view, 15, "the to-do window in sway")
    check(view[4] == "xdg_shell", f"the window runs on {view[4]}, not natively on Wayland")
    binds = wait_until(lambda: desk.backend_calls("BindShortcuts"), 10, "the program to bind its key at the portal")
    check(binds[0]["shortcuts"][0]["preferred_trigger"] == "CTRL+ALT+SHIFT+l", f"the shortcuts asked for: {binds}")
    desk.swaymsg("[app_id=listamo] kill")
    wait_until(lambda: todo_view() is None, 10, "the to-do window to hide")

    check(desk.press_shortcut() == 1, "the backend had no shortcut of the program's session to activate")
    wait_until(todo_view, 10, "the to-do window to come back on the desktop's shortcut")
    desk.screenshot("portal_show_key_wayland.png")
    check("could not be taken" not in log_text(desk), "the program said its key could not be taken")
