"""Scenarios about which session a start belongs to: spellings of one display, a copy that does
not answer, a runtime folder of another user, and a Wayland session of its own (headless sway with
its bar as the tray host, on a private session bus).

scenarios.py runs them like its own.
"""

import json
import os
import shutil
import signal
import socket
import subprocess
import time

from tray_hosts import WATCHER, SessionBus
from xdesktop import (COMMAND_TIMEOUT, RUN_ID, RUN_MARKER, Desktop, Failure, RootMessages, Session, check, scenario,
                      wait_until)

# The user the Wayland session runs as: sway refuses root, and the session bus wants a user that
# the password database knows.
SESSION_USER = 65534
SKIPPED = 77  # the exit status CTest takes for a skipped scenario
TODO_TITLES = ("Listamo", "To do: todo.txt")


class Skipped(Exception):
    pass


@scenario
def unix_display(app, desk):
    """Starts that spell the display another way (unix:N, :N.0) hand off to the copy started on :N,
    and the launcher's startup id goes to the window that comes forward."""
    first = app.start()
    window = app.wait_window()
    app.close_window(window)
    app.wait_hidden()
    number = desk.display.lstrip(":")
    for spelling in (f"unix:{number}", f":{number}.0"):
        startup_id = f"launcher-{spelling.replace(':', '_')}_TIME0"
        second = app.start(name=f"second-{spelling.replace(':', '_')}",
                           env=dict(desk.env, DISPLAY=spelling, DESKTOP_STARTUP_ID=startup_id))
        rc = app.wait_exit(second, timeout=5)
        print(f"a start with DISPLAY={spelling}: exit code {rc}")
        check(rc == 0, f"the start with DISPLAY={spelling} ended with {rc}")
        window = app.wait_window(timeout=5)
        check(app.copies() == [first.pid], f"copies running: {app.copies()}, expected only {first.pid}")
        wait_until(lambda: startup_id in desk.xprop(window, "_NET_STARTUP_ID"), 5,
                   f"the window to carry the startup id {startup_id}")
        app.close_window(window)
        app.wait_hidden()


@scenario
def launcher_time(app, desk):
    """A second start from a launcher hands the running copy the launcher's startup id: what the
    window manager hears on the root window asks to activate the window at the launcher's time,
    and ends the launcher's startup notification (its busy cursor) for that id."""
    first = app.start()
    window = app.wait_window()
    app.close_window(window)
    app.wait_hidden()
    stamp = 4242424
    startup_id = f"launcher-test-{first.pid}_TIME{stamp}"
    names = ("_NET_ACTIVE_WINDOW", "_NET_STARTUP_INFO_BEGIN", "_NET_STARTUP_INFO")
    with RootMessages(desk.display, names) as root:
        second = app.start(name="second-start", env=dict(desk.env, DESKTOP_STARTUP_ID=startup_id))
        rc = app.wait_exit(second, timeout=5)
        check(rc == 0, f"the second start ended with exit code {rc}")
        window = app.wait_window(timeout=5)

        def asked():
            return [data for name, fmt, w, data in root.messages()
                    if name == "_NET_ACTIVE_WINDOW" and fmt == 32 and w == window]

        requests = wait_until(asked, 5, "the request to activate the window on the root window")
        print(f"_NET_ACTIVE_WINDOW for the window: {requests}")
        check(any(data[0] == 1 and data[1] == stamp for data in requests),
              f"no request from an application at the launcher's time {stamp}: {requests}")
        removed = f'remove: ID="{startup_id}"'
        wait_until(lambda: removed in root.startup_texts(), 5, f"the startup notification {removed!r}")
        print(f"startup notification messages: {root.startup_texts()}")
    check(app.copies() == [first.pid], f"copies running: {app.copies()}")


@scenario
def stopped_copy(app, desk):
    """A start beside a stopped copy builds nothing: it says so in a box and ends with exit code 1."""
    first = app.start()
    app.wait_window()
    os.kill(first.pid, signal.SIGSTOP)
    try:
        began = time.monotonic()
        second = app.start(name="second-start")

        def box():
            for w in desk.search("--onlyvisible", "--pid", str(second.pid)):
                if desk.title(w) == "Listamo":
                    return w
            return None

        told = wait_until(box, 20, "the box of the start beside a stopped copy")
        print(f"the box showed after {time.monotonic() - began:.1f} s")
        check(sorted(app.copies()) == sorted([first.pid, second.pid]), f"copies running: {app.copies()}")
        check(len(desk.tray_icons()) == 1, f"tray icons: {desk.tray_icons()}")
        time.sleep(0.3)  # let it paint
        desk.window_picture(told, "stopped_copy-box.png")
        desk.click_title(told)
        desk.key("Return")
        rc = app.wait_exit(second, timeout=5)
        check(rc == 1, f"the start beside a stopped copy ended with exit code {rc}")
    finally:
        os.kill(first.pid, signal.SIGCONT)
    # Going on again, the copy answers the next start as before.
    third = app.start(name="second-after-cont")
    check(app.wait_exit(third, timeout=10) == 0, "the start after SIGCONT did not hand off")
    check(app.copies() == [first.pid], f"copies running: {app.copies()}")


@scenario
def foreign_runtime(app, desk):
    """A runtime folder of another user, and a fallback folder another user made first: the program
    uses a private folder of its own, starts, and a second start still finds it."""
    if os.geteuid() != 0:
        raise Skipped("making a folder of another user needs root")
    temp = os.path.join(desk.root, "tmp")
    squatted = os.path.join(temp, "runtime-root")
    os.makedirs(squatted, mode=0o700)
    for folder in (desk.runtime, squatted):
        os.chown(folder, SESSION_USER, SESSION_USER)
    desk.env["TMPDIR"] = temp
    first = app.start()
    app.wait_tray_icon()
    window = app.wait_window()
    own = os.path.join(desk.home, ".cache", f"listamo-runtime-{socket.gethostname()}")
    check(os.path.isdir(own), f"{own} was not made")
    desktops = [f for f in os.listdir(own) if f.startswith("listamo-")]
    check(len(desktops) == 1, f"{own} holds {os.listdir(own)}")
    info = os.lstat(os.path.join(own, desktops[0]))
    check(info.st_uid == 0 and info.st_mode & 0o7777 == 0o700, f"{desktops[0]}: mode {info.st_mode:o}")
    for folder in (desk.runtime, squatted):
        check(not [f for f in os.listdir(folder) if f.startswith("listamo")], f"{folder} was used")
    app.close_window(window)
    app.wait_hidden()
    second = app.start(name="second-start")
    check(app.wait_exit(second, timeout=5) == 0, "the second start did not hand off")
    app.wait_window(timeout=5)
    check(app.copies() == [first.pid], f"copies running: {app.copies()}")


class SwayDesktop(Session, SessionBus):
    """Headless sway with swaybar as the tray host and a private session bus, all run as
    SESSION_USER with a fresh home and runtime folder; no X server."""

    xwayland = False

    def __init__(self, name, out_dir):
        # The folders, logs and screenshots as the X desktop lays them out.
        self._layout = Desktop(name, out_dir)
        for key in ("name", "log_dir", "screenshot_dir", "procs", "root", "home", "config", "runtime", "work"):
            setattr(self, key, getattr(self._layout, key))
        self.display = "wayland-1"
        self.program = os.path.join(self.root, "listamo")
        self.bus = f"unix:path={self.runtime}/bus"
        self.env = None

    def close(self):
        self._layout.close()

    def as_user(self, argv):
        return ["setpriv", f"--reuid={SESSION_USER}", f"--regid={SESSION_USER}", "--clear-groups",
                "--pdeathsig", "TERM", "--", *argv]

    def _start(self):
        # The user's folders are theirs; the program is copied where they can run it.
        os.chmod(self.root, 0o755)
        for folder, _, files in os.walk(self.root):
            os.chown(folder, SESSION_USER, SESSION_USER)
            for f in files:
                os.chown(os.path.join(folder, f), SESSION_USER, SESSION_USER)
        base = {"PATH": "/usr/bin:/bin", "HOME": self.home, "XDG_RUNTIME_DIR": self.runtime,
                "XDG_CONFIG_HOME": self.config, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", RUN_MARKER: RUN_ID}
        config = os.path.join(self.root, "sway.conf")
        with open(config, "w") as f:
            # Activation requests move the focus, as they do on desktops that trust the token.
            f.write("output HEADLESS-1 resolution 1024x768\n"
                    "focus_on_window_activation focus\n"
                    f"xwayland {'enable' if self.xwayland else 'disable'}\n"
                    "bar {\n  position top\n  tray_output *\n}\n")
        self.procs.spawn("dbus", self.as_user(["dbus-daemon", "--session", "--nofork", f"--address={self.bus}"]),
                         base, cwd=self.home)
        wait_until(lambda: os.path.exists(f"{self.runtime}/bus"), 15, "the session bus")
        self.procs.spawn("sway", self.as_user(["sway", "-c", config]),
                         dict(base, DBUS_SESSION_BUS_ADDRESS=self.bus, WLR_BACKENDS="headless",
                              WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman"), cwd=self.home)
        # No DISPLAY: nothing but the Wayland socket, named as a session names it.
        self.env = dict(base, WAYLAND_DISPLAY=self.display, DBUS_SESSION_BUS_ADDRESS=self.bus)
        wait_until(lambda: os.path.exists(f"{self.runtime}/{self.display}") and self._ipc(), 15, "sway")
        wait_until(lambda: self.bus_has(WATCHER), 15, "swaybar's tray")
        if self.xwayland:
            # The X display sway gives its clients; Xwayland itself starts on the first connection.
            told = os.path.join(self.root, "display")
            self.swaymsg(f"exec printf %s \"$DISPLAY\" > {told}")
            wait_until(lambda: os.path.exists(told) and open(told).read(), 10, "sway's X display")
            self.x11_display = open(told).read()

    def _ipc(self):
        found = [f for f in os.listdir(self.runtime) if f.startswith("sway-ipc.")]
        return os.path.join(self.runtime, found[0]) if found else None

    def run(self, *argv, env=None, check_rc=True):
        result = subprocess.run(self.as_user(list(argv)), env=env or self.env, capture_output=True,
                                timeout=COMMAND_TIMEOUT)
        if check_rc and result.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed: {result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode(errors="replace")

    run_text = run

    def swaymsg(self, *args):
        return self.run("swaymsg", "-s", self._ipc(), *args)

    def views(self):
        """Every window sway shows: (pid, title, app id, focused, shell)."""
        tree = json.loads(self.swaymsg("-t", "get_tree", "-r"))
        found = []

        def walk(node):
            if node.get("pid"):
                found.append((node["pid"], node.get("name"), node.get("app_id"), node.get("focused"),
                              node.get("shell")))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(tree)
        return found

    def todo_view(self, pids):
        """The to-do window of one of these processes, as views() gives it; None while none shows."""
        for view in self.views():
            if view[0] in pids and view[1] in TODO_TITLES:
                return view
        return None

    def key(self, *keys):
        for k in keys:
            self.run("wtype", *(["-k", k] if len(k) > 1 else [k]))

    # What scenarios.py asks of every desktop.

    def start_program(self, program, args=(), name="listamo", env=None):
        if not os.path.exists(self.program):
            shutil.copy(program, self.program)
            os.chmod(self.program, 0o755)
        return self.procs.spawn(name, self.as_user([self.program, *args]), env or self.env, cwd=self.work)

    def program_processes(self, program):
        return self._layout.program_processes(self.program)

    def screenshot(self, filename):
        path = os.path.join(self.screenshot_dir, filename)
        shot = os.path.join(self.root, "screenshot.png")
        self.run("grim", shot)
        shutil.copy(shot, path)
        return path


@scenario(desktop=SwayDesktop)
def wayland_sway(app, desk):
    """On Wayland with no X server: the icon in swaybar's tray, a second start hands off, Exit saves."""
    if os.geteuid() != 0:
        raise Skipped("the session runs as another user: that needs root")
    first = app.start()
    pid = first.pid

    def todo_view():
        return desk.todo_view(app.copies())

    view = wait_until(todo_view, 15, "the to-do window in sway")
    check(view[4] == "xdg_shell", f"the window runs on {view[4]}, not natively on Wayland")
    wait_until(desk.registered_items, 10, "the item in swaybar's tray")
    time.sleep(0.5)  # let the bar draw it
    desk.screenshot("wayland_sway-tray.png")

    # Closing hides and saves.
    desk.swaymsg("[app_id=listamo] kill")
    wait_until(lambda: todo_view() is None, 10, "the to-do window to hide")
    saved = app.path("todo.txt")
    wait_until(lambda: os.path.exists(saved), 10, "the list to be saved on closing")

    # The socket by its path this time.
    env = dict(desk.env, WAYLAND_DISPLAY=os.path.join(desk.runtime, desk.display))
    began = time.monotonic()
    second = app.start(name="second-start", env=env)
    rc = app.wait_exit(second, timeout=10)
    print(f"second start: exit code {rc} after {time.monotonic() - began:.2f} s")
    check(rc == 0, f"the second start ended with {rc}")
    view = wait_until(todo_view, 10, "the to-do window to come back")
    wait_until(lambda: (todo_view() or [0, 0, 0, False])[3], 5, "the to-do window to have the focus")
    check(app.copies() == [pid], f"copies running: {app.copies()}, expected only {pid}")

    # From a launcher the start carries an activation token of the compositor's: handed on, it
    # brings the window forward from another workspace. Without it the window cannot take the
    # focus (Qt 6.4 asks for it only after input of its own).
    helper = os.path.join(desk.root, "activation-token")
    shutil.copy(os.environ["LISTAMO_ACTIVATION_TOKEN"], helper)
    os.chmod(helper, 0o755)
    desk.swaymsg("workspace 2")
    wait_until(lambda: not (todo_view() or [0, 0, 0, True])[3], 5, "the focus to leave the window")
    env = dict(desk.env, XDG_ACTIVATION_TOKEN=desk.run(helper).strip())
    launched = app.start(name="second-start-launched", env=env)
    check(app.wait_exit(launched, timeout=10) == 0, "the start with a token did not hand off")
    wait_until(lambda: (todo_view() or [0, 0, 0, False])[3], 10,
               "the window to take the focus with the launcher's token")
    check(app.copies() == [pid], f"copies running: {app.copies()}, expected only {pid}")

    # Exit from the tray menu, as the panel reaches it: no pointer exists in a headless session, so
    # what swaybar does on a click goes over the bus directly.
    os.remove(saved)
    choose_exit(desk, pid)
    check(app.wait_exit(first, timeout=10) == 0, "Exit did not end the program with exit code 0")
    check(os.path.exists(saved), "Exit did not save the list")
    wait_until(lambda: not desk.registered_items(), 5, "the item to leave the tray")


class SwayXDesktop(SwayDesktop):
    """The same session with XWayland."""

    xwayland = True


@scenario(desktop=SwayXDesktop)
def xwayland_session(app, desk):
    """With XWayland beside the Wayland socket the program runs on X11, and a start given only
    DISPLAY finds the copy started with both."""
    env = dict(desk.env, DISPLAY=desk.x11_display)
    first = app.start(env=env)

    def todo_view():
        return desk.todo_view([first.pid])

    view = wait_until(todo_view, 20, "the to-do window in sway")
    print(f"the window of a start with DISPLAY={desk.x11_display} and WAYLAND_DISPLAY={desk.display}: {view}")
    check(view[4] == "xwayland", f"the window runs on {view[4]}, not on X11 through XWayland")
    wait_until(desk.registered_items, 10, "the item in swaybar's tray")
    desk.swaymsg("[class=Listamo] kill")
    wait_until(lambda: todo_view() is None, 10, "the to-do window to hide")

    only_x11 = dict(env)
    del only_x11["WAYLAND_DISPLAY"]
    second = app.start(name="second-start", env=only_x11)
    rc = app.wait_exit(second, timeout=10)
    check(rc == 0, f"the start with only DISPLAY ended with {rc}")
    wait_until(todo_view, 10, "the to-do window to come back")
    check(app.copies() == [first.pid], f"copies running: {app.copies()}, expected only {first.pid}")
    time.sleep(0.3)
    desk.screenshot("xwayland_session-window.png")


def choose_exit(desk, pid):
    """Chooses Exit in the item's menu: from the exported menu when there is one (as a panel that
    draws menus does), otherwise from the menu the program opens on the panel's ContextMenu call."""
    item = desk.registered_items()[0]
    service, path = item
    menu = desk.item_property(item, "Menu")
    if menu and menu != "/NO_DBUSMENU":
        # The mnemonic is marked with "_".
        items = [(ident, label.replace("_", "").replace("&", "")) for ident, label in desk.menu_items(item) if label]
        ids = [ident for ident, label in items if label == "Exit"]
        check(ids, f"no Exit in the exported menu: {items}")
        desk.dbus(service, menu, "com.canonical.dbusmenu.Event", f"int32:{ids[0]}", "string:clicked",
                  "variant:int32:0", "uint32:0")
        return
    # swaybar asks for the context menu on a right click. wtype's keyboard is a new device on a
    # seat that had none: now and then sway's change of keyboard closes the menu before the key
    # arrives. A person would open the menu again; so does this, a few times.
    for attempt in range(3):
        desk.dbus(service, path, "org.kde.StatusNotifierItem.ContextMenu", "int32:1000", "int32:10")
        # The key goes to the menu only once it has the focus.
        wait_until(lambda: [v for v in desk.views() if v[0] == pid and v[1] not in TODO_TITLES
                            and v[3]], 10, "the tray menu with the focus")
        time.sleep(0.3)
        desk.screenshot("wayland_sway-menu.png")
        desk.key("x")
        try:
            wait_until(lambda: pid not in desk.program_processes(None), 3, "Exit to end the program")
            return
        except Failure:
            print(f"the menu took no key (attempt {attempt + 1}): views {desk.views()}")
    raise Failure("Exit could not be chosen from the tray menu")
