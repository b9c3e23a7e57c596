"""What a screen reader finds of Listamo: the real program on a private X desktop with a private
session bus and the desktop's accessibility bus (at-spi2-core's bus launcher and registry, started
on demand by the session bus), read and driven through AT-SPI as a screen reader does (pyatspi).
scenarios.py runs these like its own.
"""

import datetime
import os
import time

from listamo import HEADER, date_text, record, row_centre, today
from xdesktop import Desktop, Failure, check, scenario, wait_until

TOOLBAR = ["Add", "Delete", "Save", "Load", "Search", "About"]


class AccessibleDesktop(Desktop):
    """Xvfb, a private session bus, openbox and trayer, with a screen reader's wish for the
    accessibility bus said on the session bus, as a screen reader says it when it starts."""

    def _start(self):
        self._start_x()
        self.start_session_bus()
        self.run("dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                 "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                 "variant:boolean:true")
        self._start_window_manager()
        self._start_tray_host()


class ScreenReader:
    """The accessibility bus seen from this process (pyatspi), with the events it has heard."""

    def __init__(self, desk):
        # libatspi finds the accessibility bus through the display and the session bus it is given.
        os.environ["DISPLAY"] = desk.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = desk.env["DBUS_SESSION_BUS_ADDRESS"]
        import pyatspi
        from gi.repository import GLib

        self.pyatspi = pyatspi
        self.context = GLib.MainContext.default()
        self.events = []
        pyatspi.Registry.registerEventListener(self._heard, "object:state-changed:focused",
                                               "object:state-changed:checked")

    def _heard(self, event):
        try:
            self.events.append((event.type, event.source.getRoleName(), event.source.name, event.detail1))
        except Exception:  # noqa: BLE001 - a source gone by now is no event of ours
            pass

    def listen(self, seconds=0.6):
        """Takes in the events that arrive within `seconds`."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while self.context.pending():
                self.context.iteration(False)
            time.sleep(0.02)

    def heard(self, kind, role=None):
        self.listen()
        return [(name, detail) for (t, r, name, detail) in self.events
                if t == f"object:state-changed:{kind}" and (role is None or r == role)]

    def application(self, name):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        return None

    def wait_application(self, name, timeout=10):
        return wait_until(lambda: self.application(name), timeout, f"the application {name!r} on the bus")

    @staticmethod
    def children(acc):
        return [c for c in (acc.getChildAtIndex(i) for i in range(acc.childCount)) if c is not None]

    def find(self, acc, role, name=None):
        """The first object below `acc` (itself included) of a role and, if given, a name."""
        if acc.getRoleName() == role and (name is None or acc.name == name):
            return acc
        for child in self.children(acc):
            found = self.find(child, role, name)
            if found is not None:
                return found
        return None

    def wait_find(self, acc, role, name=None, timeout=10):
        def probe():
            acc.clearCache()
            return self.find(acc, role, name)

        return wait_until(probe, timeout, f"a {role} named {name!r}")

    @staticmethod
    def states(acc):
        return {s.value_nick for s in acc.getState().getStates()}

    @staticmethod
    def actions(acc):
        try:
            action = acc.queryAction()
        except NotImplementedError:
            return []
        return [action.getName(i) for i in range(action.nActions)]

    def do(self, acc, name):
        action = acc.queryAction()
        names = self.actions(acc)
        check(name in names, f"{acc.getRoleName()} {acc.name!r} has no {name} action: {names}")
        check(action.doAction(names.index(name)), f"the {name} action of {acc.name!r} failed")

    def relation_targets(self, acc, relation):
        targets = []
        for r in acc.getRelationSet():
            if r.getRelationType() == relation:
                targets += [r.getTarget(i) for i in range(r.getNTargets())]
        return targets


@scenario(desktop=AccessibleDesktop)
def screen_reader(app, desk):
    """Over AT-SPI: the toolbar's six named push buttons, whose Press runs the command; the named
    picker, list and editor; ticks that say their state and its change; no focus moved by the
    program's selection; a row selected by the screen reader becomes the item edited; the About
    box's texts as its description and its address as a link."""
    day = today()
    app.write_list([record("Call Anna", day, "about Sunday"), record("Pay rent", day, "", done=True)])
    app.start()
    window = app.wait_active()
    app.wait_title(window, "To do: todo.txt")
    reader = ScreenReader(desk)
    listamo = reader.wait_application("Listamo")
    frame = reader.wait_find(listamo, "filler", "To do: todo.txt")

    bar = reader.find(frame, "tool bar", "Toolbar")
    check(bar is not None, "no tool bar named Toolbar in the window")
    buttons = reader.children(bar)
    check([b.name for b in buttons] == TOOLBAR, f"the toolbar's children are {[b.name for b in buttons]}")
    for b in buttons:
        check(b.getRoleName() == "push button", f"{b.name} is a {b.getRoleName()}")
        check(reader.actions(b) == ["Press"], f"{b.name} has the actions {reader.actions(b)}")
        check("focusable" not in reader.states(b), f"{b.name} takes the focus")

    picker = reader.find(frame, "spin button")
    check(picker is not None and picker.name == "Due Date: ", f"the picker is named {picker and picker.name!r}")
    labels = [t.name for t in reader.relation_targets(picker, reader.pyatspi.RELATION_LABELLED_BY)]
    check(labels == ["Due Date: "], f"the picker is labelled by {labels}")
    editor = reader.find(frame, "text", "Description")
    check(editor is not None and "focused" in reader.states(editor), "no focused editor named Description")
    day_list = reader.find(frame, "list", "Items of the day")
    check(day_list is not None, "no list named Items of the day")

    def rows():
        day_list.clearCache()
        return reader.children(day_list)

    check([r.name for r in rows()] == ["Call Anna", "Pay rent"], f"the rows are {[r.name for r in rows()]}")
    check("checked" not in reader.states(rows()[0]) and "checked" in reader.states(rows()[1]),
          "the rows' ticks are not their states")

    # The program's selections while the editor has the keyboard: Add, then a row chosen by the
    # screen reader's Toggle and by the list's row selection, each of which becomes the item the
    # editor edits; none moves the focus to the list.
    reader.listen()
    reader.events.clear()
    reader.do(buttons[0], "Press")
    wait_until(lambda: len(rows()) == 3, 5, "Add to add a row")
    check(rows()[2].name == "<<new>>" and "selected" in reader.states(rows()[2]), "the new row is not selected")
    reader.do(rows()[1], "Toggle")
    wait_until(lambda: "selected" in reader.states(rows()[1]), 5, "Toggle to select Pay rent")
    desk.type("by Friday")
    # Qt's list offers its selection through the Table interface (no Selection interface).
    check(day_list.queryTable().addRowSelection(0), "the list refused to select Call Anna's row")
    wait_until(lambda: "selected" in reader.states(rows()[0]), 5, "the selection to reach Call Anna")
    desk.key("ctrl+End")
    desk.type(", 10:00")
    focused = [name for name, detail in reader.heard("focused", "list item") if detail]
    check(focused == [], f"the program's selections moved the screen reader to the rows {focused}")
    check("focused" in reader.states(editor), "the editor lost the keyboard")

    # The user's own moves in the list do: a key to Pay rent, whose tick by Space is told, as is
    # a click on Call Anna's box.
    app.click_row(window, 0)
    reader.listen()
    reader.events.clear()
    desk.key("Down")
    wait_until(lambda: ("Pay rent", 1) in reader.heard("focused", "list item"), 5,
               "the screen reader to be told of the focus on Pay rent")
    desk.key("space")
    wait_until(lambda: ("Pay rent", 0) in reader.heard("checked"), 5, "the tick's change on Pay rent")
    app.tick_row(window, 0)
    wait_until(lambda: ("Call Anna", 1) in reader.heard("checked"), 5, "the tick's change on Call Anna")
    check("checked" in reader.states(rows()[0]) and "checked" not in reader.states(rows()[1]),
          "the rows' states do not follow their ticks")

    # The About box, opened by its button's Press: its texts in order as its description, its
    # address a link that Tab reaches.
    reader.do(buttons[5], "Press")
    about = reader.wait_find(listamo, "dialog", "About Listamo...")
    lines = about.description.split("\n")
    check(len(lines) == 6 and lines[0] == "Listamo" and lines[3].startswith("Version ")
          and lines[5].startswith("Memory Available to ") and lines[5].endswith(" KB"),
          f"the About box's description is {about.description!r}")
    link = reader.find(about, "link")
    check(link is not None and link.name == lines[2], f"the address is no link named {lines[2]!r}")
    check("Press" in reader.actions(link) and "focusable" in reader.states(link),
          f"the link has the actions {reader.actions(link)} and the states {reader.states(link)}")
    desk.key("Tab")
    wait_until(lambda: "focused" in reader.states(link), 5, "Tab to reach the link")
    desk.window_picture(app.wait_dialog("the About box"), "screen_reader-about.png")
    reader.do(reader.find(about, "push button", "OK"), "Press")
    wait_until(lambda: not app.dialogs(), 5, "OK to close the About box")

    desk.window_picture(window, "screen_reader-window.png")
    app.close_window(window)
    app.wait_hidden()
    app.wait_file(app.path("todo.txt"), HEADER + record("Call Anna", day, "about Sunday, 10:00", done=True)
                  + record("Pay rent", day, "by Friday") + record("<<new>>", day, "<<extra>"))
    check(desk.title(window) in (None, "To do: todo.txt"), "the caption changed")


class ResultListener(ScreenReader):
    """The screen reader also hearing descriptions and values change, as Orca does."""

    def __init__(self, desk):
        super().__init__(desk)
        self.pyatspi.Registry.registerEventListener(self._heard_property,
                                                    "object:property-change:accessible-description",
                                                    "object:property-change:accessible-value")
        self.focused_items = []
        self.pyatspi.Registry.registerEventListener(self._heard_item, "object:state-changed:focused")
        # A notification that appears is spoken by screen readers that skip a changed description.
        self.pyatspi.Registry.registerEventListener(self._heard, "object:state-changed:showing")

    def _heard_item(self, event):
        """A menu item that takes the focus, with its states as the screen reader reads them then."""
        try:
            if event.detail1 and event.source.getRoleName() in ("menu item", "check menu item"):
                self.focused_items.append((event.source.name, self.states(event.source)))
        except Exception:  # noqa: BLE001 - a source gone by now is no event of ours
            pass

    def _heard_property(self, event):
        try:
            source = event.source
            if event.type.endswith("accessible-value"):
                try:
                    said = source.queryValue().currentValue
                except Exception as e:  # noqa: BLE001
                    said = f"unreadable: {e}"
            else:
                said = source.description
            self.events.append((event.type, source.getRoleName(), source.name, said))
        except Exception:  # noqa: BLE001 - a source gone by now is no event of ours
            pass

    def heard_property(self, kind, role=None):
        self.listen()
        return [(name, said) for (t, r, name, said) in self.events
                if t == f"object:property-change:accessible-{kind}" and (role is None or r == role)]


@scenario(desktop=AccessibleDesktop)
def spoken_results(app, desk):
    """What a screen reader hears of each result: a search's item (the focus on its row, its day
    the row's description) and a search's miss (a box that takes the focus); Sooner and Later
    (the button's description and a notification: the item and its day), a tick (state change
    either way), each date given by Up (a new value each time), Always on Top (its state, on
    from the start, then off and on), a notice (a notification, then read again and put away by
    keys), the calendar (its month, year and chosen day; nothing once closed), a date typed with
    separators (said once, the focus kept), Ctrl+N from the editor (the
    new item announced); and a click on the window while a box is open leaves the keyboard in the
    box."""
    day = today()
    tomorrow = day + datetime.timedelta(days=1)
    app.write_list([record("Call Anna", day, "about Sunday"), record("Pay rent", day, ""),
                    record("Water plants", tomorrow, "the needle")])
    # A notice kept on the last way out, told at this start.
    told = "A copy of the list was kept as todo.txt.bak on the way out."
    notices = os.path.join(desk.home, ".local", "state", "listamo", "notices")
    os.makedirs(os.path.dirname(notices), exist_ok=True)
    with open(notices, "w", encoding="utf-8") as f:
        f.write(told + "\n")
    app.start()
    window = app.wait_active()
    app.wait_title(window, "To do: todo.txt")
    reader = ResultListener(desk)
    listamo = reader.wait_application("Listamo")
    frame = reader.wait_find(listamo, "filler", "To do: todo.txt")
    day_list = reader.find(frame, "list", "Items of the day")

    # The notice is a notification with its text, showing; F6 takes the keyboard to the notice
    # line, whose name is the notice, and Escape puts it away, the focus back in the editor.
    notice = reader.wait_find(frame, "notification", told)
    check("showing" in reader.states(notice), f"the notice's notification is not showing: {reader.states(notice)}")
    reader.listen()
    reader.events.clear()
    desk.key("F6")
    wait_until(lambda: (told, 1) in reader.heard("focused"), 5, "the notice line to take the focus")
    line = reader.find(frame, "label", told)
    desk.key("Escape")
    wait_until(lambda: "showing" not in reader.states(line), 5, "the notices put away")
    editor = reader.find(frame, "text", "Description")
    wait_until(lambda: "focused" in reader.states(editor), 5, "the focus back in the editor")

    def rows():
        day_list.clearCache()
        return reader.children(day_list)

    # (Qt 6.4's bridge carries no "checkable" state: the rows' ticks show as "checked" and its
    # changes, below, and an unticked row's description says "Not checked." before its day.)

    # Search, found: the row of the item found takes the focus, with its day.
    reader.listen()
    reader.events.clear()
    desk.key("ctrl+f")
    app.answer_text_box("Search", "needle")
    try:
        wait_until(lambda: ("Water plants", 1) in reader.heard("focused", "list item"), 5,
                   "the focus on the row found")
    except Failure:
        raise Failure(f"no focus on the row found; heard {reader.events}") from None
    # A screen reader follows the last focus it hears: the row's must come after the list's.
    time.sleep(0.5)
    reader.listen()
    gained = [(r, name) for (t, r, name, detail) in reader.events
              if t == "object:state-changed:focused" and detail == 1]
    check(gained[-1] == ("list item", "Water plants"), f"the focus heard last is {gained[-1]}, not the row")
    found = rows()[0]
    check(found.name == "Water plants" and found.description == f"Not checked. Due Date: {date_text(tomorrow)}",
          f"the row found says {found.name!r}, {found.description!r}")

    # Search, not found: a box titled Listamo says so and takes the focus.
    desk.key("ctrl+f")
    app.answer_text_box("Search", "nowhere")
    box = app.wait_dialog("the not-found box", title="Listamo")
    message = reader.wait_find(listamo, "label", "No open item holds nowhere.")
    check(message is not None, "the box does not say what was not found")
    wait_until(lambda: desk.active_window() == box, 5, "the box to take the keyboard")
    desk.key("Return")
    app.wait_dialog_gone(box)

    # Sooner and Later: the button keeps the focus and says where the item went.
    reader.events.clear()
    later = reader.find(frame, "push button", "Later")
    sooner = reader.find(frame, "push button", "Sooner")
    desk.key("Tab", "Tab", "Tab")  # the list to the date, Sooner, Later
    wait_until(lambda: "focused" in reader.states(later), 5, "Later to take the focus")
    desk.key("space")
    after = date_text(tomorrow + datetime.timedelta(days=1))
    wait_until(lambda: ("Later", f"Water plants moved to {after}") in reader.heard_property("description"),
               5, "Later's result")
    wait_until(lambda: (f"Water plants moved to {after}", 1) in reader.heard("showing", "notification"),
               5, "Later's result as a notification")
    desk.key("shift+Tab")  # Later back to Sooner
    wait_until(lambda: "focused" in reader.states(sooner), 5, "Sooner to take the focus")
    desk.key("space")
    wait_until(lambda: ("Sooner", f"Water plants moved to {date_text(tomorrow)}")
               in reader.heard_property("description"), 5, "Sooner's result")
    wait_until(lambda: (f"Water plants moved to {date_text(tomorrow)}", 1)
               in reader.heard("showing", "notification"), 5, "Sooner's result as a notification")

    # A tick by Space: a state change either way, on the row that is current.
    desk.key("shift+Tab", "shift+Tab")  # Sooner back to the date, the list
    reader.events.clear()
    desk.key("space")
    wait_until(lambda: ("Water plants", 1) in reader.heard("checked"), 5, "the tick")
    wait_until(lambda: ("Water plants checked", 1) in reader.heard("showing", "notification"), 5,
               "the tick as a notification")
    ticked = next(r for r in rows() if r.name == "Water plants")
    check(ticked.description == f"Due Date: {date_text(tomorrow)}",
          f"the ticked row's description is {ticked.description!r}")
    desk.key("space")
    wait_until(lambda: ("Water plants", 0) in reader.heard("checked"), 5, "the tick taken back")
    wait_until(lambda: ("Water plants not checked", 1) in reader.heard("showing", "notification"), 5,
               "the tick taken back as a notification")

    # Each step of the date field's month is a new value (Up and Down stop at the year's ends).
    desk.key("Tab")  # the list to the date, on its month
    picker = reader.find(frame, "spin button")
    step = "Down" if tomorrow.month > 2 else "Up"
    values = []
    for _ in range(2):
        reader.events.clear()
        desk.key(step)
        wait_until(lambda: reader.heard_property("value", "spin button"), 5, "the date field's new value")
        values.append(picker.queryValue().currentValue)
    check(len(set(values)) == 2, f"the date field's values after two steps are {values}")

    # Always on Top, a checkable item, spoken off and on: its state read, chosen, read again.
    desk.key("shift+Tab")  # the date back to the list, where the Menu key opens the window's menu
    said = []
    for _ in range(3):
        reader.listen()
        reader.focused_items.clear()
        desk.key("shift+F10")
        app.wait_popup("the window's menu")
        # The menu opened by a key starts on Always on Top, whose focus the screen reader hears.
        wait_until(lambda: reader.listen() or any(n == "Always on Top" for n, _ in reader.focused_items), 5,
                   "the focus on Always on Top")
        said.append("checked" in [st for n, st in reader.focused_items if n == "Always on Top"][-1])
        desk.key("Return")
        time.sleep(0.3)
    # Ticked from the start, as the window starts on top.
    check(said == [True, False, True], f"Always on Top said checked: {said}")

    # A date typed with its separators keeps the focus in the field, and once typing ends the day
    # typed is said, whole and once.
    desk.key("Tab")  # the list to the date, on its month
    wait_until(lambda: "focused" in reader.states(picker), 5, "the date field to take the focus")
    # The calendar takes the focus named by its month, its year and the day chosen; closed, it
    # says nothing more, so no day of it is heard before the date typed next.
    reader.listen()
    reader.events.clear()
    desk.key("F4")
    wait_until(lambda: any(n.startswith("Calendar, ") and ", chosen " in n
                           for n, d in reader.heard("focused", "table") if d == 1), 5,
               "the calendar named by its month, year and chosen day")
    desk.key("Escape")
    wait_until(lambda: "focused" in reader.states(picker), 5, "the date field to take the focus back")
    target = day + datetime.timedelta(days=40)
    reader.listen()
    reader.events.clear()
    desk.type(date_text(target))
    check("focused" in reader.states(picker), "the date field lost the focus while a date was typed")
    said_day = f"{date_text(target)}, no items"
    wait_until(lambda: (said_day, 1) in reader.heard("showing", "notification"), 5, "the typed date said")
    time.sleep(1)
    dates_said = [n for n, d in reader.heard("showing", "notification") if d == 1]
    check(dates_said == [said_day], f"the typed date was said as {dates_said}")
    cells = [n for n, d in reader.heard("focused", "table cell") if d == 1]
    check(not cells, f"the closed calendar's days took the focus: {cells}")
    check("focused" in reader.states(picker), "the date field lost the focus")

    # Ctrl+N from the editor: the focus stays there, and the new item is announced.
    desk.key("Tab", "Tab", "Tab")  # the date to Sooner, Later, the editor
    wait_until(lambda: "focused" in reader.states(editor), 5, "the editor to take the focus")
    reader.events.clear()
    desk.key("ctrl+n")
    added = f"New item added on {date_text(target)}; F2 renames it"
    wait_until(lambda: (added, 1) in reader.heard("showing", "notification"), 5, "the new item announced")
    check("focused" in reader.states(editor), "Ctrl+N took the focus from the editor")

    # A click on the window while a box is open: the box keeps the keyboard.
    desk.key("F1")
    about = app.wait_dialog("the About box")
    wait_until(lambda: desk.active_window() == about, 5, "the About box to take the keyboard")
    desk.click(window, *row_centre(1))
    time.sleep(0.5)
    wait_until(lambda: desk.active_window() == about, 5, "the About box to keep the keyboard")
    desk.key("Return")
    app.wait_dialog_gone(about)
    desk.window_picture(window, "spoken_results-window.png")


@scenario(desktop=AccessibleDesktop)
def show_key_not_taken(app, desk):
    """A show key that cannot be taken (here one no keyboard has) is said in the window, once,
    with the way back that is left, as a notification and on the notice line, and on the error
    output."""
    os.makedirs(os.path.dirname(app.settings_file), exist_ok=True)
    with open(app.settings_file, "w", encoding="utf-8") as f:
        f.write("[General]\nShow%20Key=Ctrl+Alt+Shift+NoSuchKey\n")
    app.start()
    window = app.wait_active()
    reader = ScreenReader(desk)
    listamo = reader.wait_application("Listamo")
    notices = []

    def collect(acc):
        if acc.getRoleName() == "notification" and "could not be taken" in acc.name:
            notices.append(acc)
        for child in reader.children(acc):
            collect(child)

    def notice_found():
        listamo.clearCache()
        notices.clear()
        collect(listamo)
        return notices

    wait_until(notice_found, 10, "the notice that the key could not be taken")
    notice = notices[0]
    check("showing" in reader.states(notice), "the notice is not showing")
    check("started again" in notice.name and "tray icon" in notice.name, f"the notice says {notice.name!r}")
    line = reader.find(listamo, "label", notice.name)
    check(line is not None and "showing" in reader.states(line), "the notice line does not show it")
    with open(os.path.join(desk.log_dir, "listamo.log"), errors="replace") as f:
        log = f.read()
    check(log.count("could not be taken") == 1, f"the error output says it {log.count('could not be taken')} times")
    desk.window_picture(window, "show_key_not_taken-window.png")
