"""Scenarios about the tray itself: the StatusNotifierItem path, trays that start after the program
or restart, and the tray while the program's window or a box of its is in the way.

The StatusNotifierItem path runs a private session bus (dbus-daemon) and xfce4-panel with its
notification area plugin, which hosts StatusNotifierItems and draws their menus from the menu the
item exports on the bus. The XEmbed path runs trayer, as the other scenarios do. scenarios.py
runs these beside its own.
"""

import os
import re
import time
from collections import Counter

from xdesktop import Desktop, check, scenario, wait_until
from listamo import HEADER, record, today

WATCHER = "org.kde.StatusNotifierWatcher"
PANEL_HEIGHT = 28

# One panel along the top edge holding only the notification area.
PANEL_CONFIG = f"""<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="{PANEL_HEIGHT}"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""


class SessionBus:
    """What a desktop's private session bus tells of StatusNotifierItems, through dbus-send.

    The desktop gives run_text(*argv, check_rc), which runs a command on that bus."""

    def dbus(self, destination, path, method, *args, check_rc=True):
        return self.run_text("dbus-send", "--session", "--print-reply", f"--dest={destination}", path, method,
                             *args, check_rc=check_rc)

    def bus_has(self, name):
        out = self.dbus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                        f"string:{name}", check_rc=False)
        return "boolean true" in out

    def property(self, service, path, interface, name):
        """A property's value as dbus-send prints it after "variant"; None when there is none."""
        out = self.dbus(service, path, "org.freedesktop.DBus.Properties.Get", f"string:{interface}",
                        f"string:{name}", check_rc=False)
        _, found, value = out.partition("variant")
        return value.strip() if found else None

    def registered_items(self):
        """The items the watcher knows, as (bus name, object path)."""
        if not self.bus_has(WATCHER):
            return []
        out = self.property(WATCHER, "/StatusNotifierWatcher", WATCHER, "RegisteredStatusNotifierItems") or ""
        items = []
        for entry in re.findall(r'string "([^"]+)"', out):
            name, _, path = entry.partition("/")
            items.append((name, "/" + path if path else "/StatusNotifierItem"))
        return items

    def item_property(self, item, name):
        """A string or object path property of the item, unquoted."""
        value = self.property(item[0], item[1], "org.kde.StatusNotifierItem", name)
        m = re.fullmatch(r'(?:string|object path) "(.*)"', value or "", re.S)
        return m.group(1) if m else value

    def menu_items(self, item):
        """The entries of the menu the item exports, top to bottom, as (id, label): the label as the
        item gives it, with "_" before the mnemonic; "" for a separator."""
        menu = self.item_property(item, "Menu")
        out = self.dbus(item[0], menu, "com.canonical.dbusmenu.GetLayout", "int32:0", "int32:-1", "array:string:")
        entries = []
        # The root first, then its entries in order.
        for entry in re.split(r"struct \{", out)[2:]:
            ident = re.match(r"\s*int32 (\d+)", entry)
            label = re.search(r'string "label"\s+variant\s+string "([^"]*)"', entry)
            separator = re.search(r'string "type"\s+variant\s+string "separator"', entry)
            entries.append((int(ident.group(1)), "" if separator else (label.group(1) if label else None)))
        return entries


class PanelDesktop(Desktop, SessionBus):
    """Xvfb, openbox, a private session bus and xfce4-panel (unless it is to start later)."""

    def __init__(self, name, out_dir, panel=True):
        super().__init__(name, out_dir, tray_host=False)
        self.panel_at_start = panel
        self.panel = None

    def _start(self):
        self._start_x()
        self._start_bus()
        self._start_window_manager()
        if self.panel_at_start:
            self.start_panel()

    def _start_bus(self):
        self.start_session_bus()
        # No accessibility bus: it only slows GTK's start.
        self.env = dict(self.env, NO_AT_BRIDGE="1")

    def start_panel(self):
        folder = os.path.join(self.config, "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "xfce4-panel.xml"), "w") as f:
            f.write(PANEL_CONFIG)
        self.panel = self.procs.spawn("xfce4-panel", ["xfce4-panel"], self.env, cwd=self.home)
        wait_until(lambda: self.bus_has(WATCHER), 20, "the panel's StatusNotifierItem watcher")
        wait_until(self.panel_window, 10, "the panel's window")

    def stop_panel(self):
        self.procs.stop(self.panel)
        self.panel = None
        wait_until(lambda: not self.bus_has(WATCHER), 10, "the watcher to leave the bus")

    # -- the bus -------------------------------------------------------------------------------

    def run_text(self, *argv, check_rc=True):
        return self.run(*argv, check_rc=check_rc).decode(errors="replace")

    def item_of(self, pid):
        """The item registered by the process `pid`."""
        for name, path in self.registered_items():
            out = self.dbus("org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus.GetConnectionUnixProcessID", f"string:{name}")
            m = re.search(r"uint32 (\d+)", out)
            if m and int(m.group(1)) == pid:
                return name, path
        return None

    # -- the panel -----------------------------------------------------------------------------

    def panel_window(self):
        for window in self.search("--onlyvisible", "--class", "xfce4-panel"):
            g = self.geometry(window)
            if g and g.viewable and g.width > 200 and g.y <= 0:
                return window, g
        return None

    def panel_icon(self):
        """The centre of what the panel shows besides its background; None when it shows nothing."""
        _, g = self.panel_window()
        strip = self.capture().crop(g.x, g.y, g.width, g.height)
        background = Counter(strip.rgb[i : i + 3] for i in range(0, len(strip.rgb), 3)).most_common(1)[0][0]
        xs, ys = [], []
        for y in range(2, strip.height - 2):
            row = strip.rgb[y * strip.width * 3 : (y + 1) * strip.width * 3]
            for x in range(2, strip.width - 2):
                if row[x * 3 : x * 3 + 3] != background:
                    xs.append(x)
                    ys.append(y)
        if len(xs) < 20:
            return None
        return g.x + (min(xs) + max(xs)) // 2, g.y + (min(ys) + max(ys)) // 2

    def wait_panel_icon(self, timeout=15):
        return wait_until(self.panel_icon, timeout, "the icon in the panel")

    def panel_menu(self, program_pid):
        """An open menu that the panel drew: a popup window that is not the program's."""
        ours = set(self.search("--pid", str(program_pid)))
        for window, g in self.popups():
            if window not in ours:
                return window, g
        return None


class LateTrayerDesktop(Desktop):
    """Xvfb and openbox; trayer only when the scenario starts it."""

    def __init__(self, name, out_dir):
        super().__init__(name, out_dir, tray_host=False)
        self.trayer = None

    def start_trayer(self):
        self.trayer = self._start_tray_host()

    def stop_trayer(self):
        self.procs.stop(self.trayer)
        self.trayer = None
        wait_until(lambda: not self.search("--class", "^trayer$"), 10, "trayer to go")


def panel_first(name, out_dir):
    return PanelDesktop(name, out_dir, panel=True)


def panel_later(name, out_dir):
    return PanelDesktop(name, out_dir, panel=False)


def exit_over_about(app, window, proc, open_menu, kept):
    """Exit from the tray menu that open_menu() opens, with an item just added and the About box
    open over the window: the program ends, and the list file holds the items `kept` and the new one."""
    app.click_section(window, "Add")
    app.wait_rows(window, len(kept) + 1)
    app.click_section(window, "About")
    app.wait_dialog("the About box over the window", title="About Listamo...")
    open_menu()
    app.choose_exit(proc)
    app.wait_file(app.path("todo.txt"), HEADER + b"".join(kept) + record("<<new>>", today(), "<<extra>"), timeout=1)


# -- the StatusNotifierItem path --------------------------------------------------------------


@scenario(desktop=panel_first)
def sni_panel(app, desk):
    """A panel that hosts StatusNotifierItems: the item, its clicks and the menu the panel draws."""
    kept = [record("Old item", today(), "kept")]
    app.write_list(kept)
    proc = app.start()
    window = app.wait_window()
    item = wait_until(lambda: desk.item_of(proc.pid), 10, "the program's item at the watcher")
    check(desk.item_property(item, "Title") == "Listamo", f"the item's title is {desk.item_property(item, 'Title')!r}")
    check(desk.item_property(item, "Id") == "Listamo", f"the item's id is {desk.item_property(item, 'Id')!r}")
    labels = [label for _, label in desk.menu_items(item)]
    check(labels == ["_About", "", "_Show", "E_xit"], f"the exported menu reads {labels}")
    check("_NET_WM_STATE_SKIP_TASKBAR" in desk.net_wm_state(window),
          "the window has a taskbar entry although the tray icon shows")

    app.close_window(window)
    app.wait_hidden()
    icon = desk.wait_panel_icon()
    desk.click_at(*icon)
    app.wait_active()
    app.close_window(app.todo_window())
    app.wait_hidden()

    def open_menu():
        desk.click_at(*icon, button=3)
        menu = wait_until(lambda: desk.panel_menu(proc.pid), 5, "the panel's menu")[1]
        time.sleep(0.3)  # let it paint and take the keyboard
        return menu

    menu = open_menu()
    desk.menu_picture(menu, icon[0], "sni-tray-menu.png")
    desk.key("s")
    window = app.wait_active()
    app.close_window(window)
    app.wait_hidden()

    # With the About box open, a click on the icon shows the window and leaves the box open.
    open_menu()
    desk.key("a")
    about = app.wait_dialog("the About box", title="About Listamo...")
    desk.click_at(*icon)
    window = app.wait_window()
    check(about in app.dialogs(), "the About box closed")
    app.wait_box_in_front(about, window, "sni-tray-click-over-about.png")
    desk.key("Escape")
    app.wait_dialog_gone(about)

    # Exit saves what the window holds, with the About box open over it.
    exit_over_about(app, window, proc, open_menu, kept)
    wait_until(lambda: not desk.registered_items(), 5, "the item to leave the watcher")


@scenario(desktop=panel_later)
def sni_panel_later(app, desk):
    """The panel starts after the program, and restarts: the icon comes each time, and a click on it
    brings the window back, minimised too."""
    proc = app.start()
    window = app.wait_window()
    check("_NET_WM_STATE_SKIP_TASKBAR" not in desk.net_wm_state(window),
          "the window left the taskbar although there is no tray yet")
    time.sleep(1.0)  # the program has settled without a tray
    desk.start_panel()
    wait_until(lambda: desk.item_of(proc.pid), 10, "the program's item at the watcher")
    desk.wait_panel_icon()
    wait_until(lambda: "_NET_WM_STATE_SKIP_TASKBAR" in desk.net_wm_state(app.todo_window()), 5,
               "the window to leave the taskbar once the tray is there")
    app.close_window(window)
    app.wait_hidden()

    desk.stop_panel()
    desk.start_panel()
    wait_until(lambda: desk.item_of(proc.pid), 10, "the program's item at the restarted panel's watcher")
    icon = desk.wait_panel_icon()
    desk.click_at(*icon)
    app.wait_active()

    # As minimised_comes_back shows on the XEmbed tray.
    app.minimise()
    desk.click_at(*icon)
    window = app.wait_active()
    check("_NET_WM_STATE_HIDDEN" not in desk.net_wm_state(window), "the window is still iconic")


# -- the XEmbed path --------------------------------------------------------------------------


@scenario(desktop=LateTrayerDesktop)
def xembed_tray_later(app, desk):
    """trayer starts after the program, and restarts: the icon docks each time."""
    app.start()
    window = app.wait_window()
    time.sleep(1.0)  # the program has settled without a tray
    desk.start_trayer()
    app.wait_tray_icon()
    app.close_window(window)
    app.wait_hidden()
    desk.stop_trayer()
    desk.start_trayer()
    app.click_tray()
    app.wait_active()


@scenario(desktop=LateTrayerDesktop)
def xembed_tray_ends(app, desk):
    """The tray ends while the window shows: the window takes its taskbar entry back at once, and
    leaves it again when a new tray takes the icon."""
    app.start()
    window = app.wait_window()
    time.sleep(1.0)  # the program has settled without a tray
    desk.start_trayer()
    app.wait_tray_icon()
    wait_until(lambda: "_NET_WM_STATE_SKIP_TASKBAR" in desk.net_wm_state(window), 5,
               "the window to leave the taskbar while the icon shows")
    desk.stop_trayer()
    wait_until(lambda: "_NET_WM_STATE_SKIP_TASKBAR" not in desk.net_wm_state(window), 2,
               "the window to take its taskbar entry back once the tray is gone")
    desk.start_trayer()
    app.wait_tray_icon()
    wait_until(lambda: "_NET_WM_STATE_SKIP_TASKBAR" in desk.net_wm_state(window), 5,
               "the window to leave the taskbar again once the new tray holds the icon")
    app.close_window(window)
    app.wait_hidden()
    app.click_tray()
    app.wait_active()


class SecondScreenDesktop(Desktop):
    """Xvfb with two screens; the window manager, the tray and the program on the second (:N.1),
    with nothing on the first."""

    def __init__(self, name, out_dir):
        super().__init__(name, out_dir)
        self.screens = 2

    def _start_x(self):
        super()._start_x()
        self.display = f"{self.display}.1"
        self.env = dict(self.env, DISPLAY=self.display)


@scenario(desktop=SecondScreenDesktop)
def tray_on_screen_one(app, desk):
    """On DISPLAY=:N.1 the icon goes to that screen's tray, and the window leaves the taskbar."""
    app.start()
    window = app.wait_window()
    app.wait_tray_icon()
    wait_until(lambda: "_NET_WM_STATE_SKIP_TASKBAR" in desk.net_wm_state(window), 5,
               "the window to leave the taskbar while the icon shows on its screen's tray")


@scenario
def minimised_comes_back(app, desk):
    """A minimised window comes back in front on a second start and on a tray click."""
    first = app.start()
    app.wait_window()
    app.minimise()
    second = app.start(name="second-start")
    check(app.wait_exit(second, timeout=5) == 0, "the second start did not end with exit code 0")
    window = app.wait_active()
    check(app.copies() == [first.pid], f"copies running: {app.copies()}")

    app.minimise()
    app.click_tray()
    window = app.wait_active()
    check("_NET_WM_STATE_HIDDEN" not in desk.net_wm_state(window), "the window is still iconic")


@scenario
def tray_while_about(app, desk):
    """With an About box open, a tray click shows the window behind the box, which keeps the
    keyboard, and the tray menu's Exit saves (as sni_panel does on the other protocol)."""
    proc = app.start()
    window = app.wait_window()
    app.close_window(window)
    app.wait_hidden()

    app.open_tray_menu()
    desk.key("a")
    about = app.wait_dialog("the About box", title="About Listamo...")
    check("Icon (16 x 16)" in desk.xprop(about, "_NET_WM_ICON"),
          "the About box opened from the tray has no icon of the program's")
    app.click_tray()
    window = app.wait_window()
    check(about in app.dialogs(), "the About box closed")
    app.wait_box_in_front(about, window, "tray-click-over-about.png")
    desk.key("Escape")
    app.wait_dialog_gone(about)

    def open_menu():
        _, menu = app.open_tray_menu()
        time.sleep(0.3)  # let it paint
        desk.menu_picture(menu, app.wait_tray_icon()[1], "tray-menu-over-about.png")

    exit_over_about(app, window, proc, open_menu, [])
