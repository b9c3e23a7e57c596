"""What a person sees of Listamo on the desktop, and the few gestures they use on it.

The to-do window's controls are found by their designed pixel places in the window's client area
(the toolbar's sections along the top, the day list below them, the Sooner and Later buttons to the
right); the tray icon inside the tray host; menus and dialogs as the program's popup and dialog
windows. Everything is bounded by deadlines.
"""

import datetime
import os
import re
import time

from xdesktop import Failure, check, wait_until

# Toolbar sections, left to right, with their widths; the strip is 25 pixels high.
SECTION_WIDTHS = [("Add", 25), ("Delete", 25), ("Save", 70), ("Load", 70), ("Search", 80), ("About", 70)]
TOOLBAR_HEIGHT = 25
LIST_LEFT, LIST_TOP, LIST_WIDTH, ROW_HEIGHT = 0, 24, 220, 15
SOONER = (224 + 53 // 2, 95 + 25 // 2)
LATER = (280 + 53 // 2, 95 + 25 // 2)
EDITOR = (160, 160)
CHECK_BOX_X = 10  # the row's check box, left of its text
TEXT_X = 80

HEADER = b'"SUBJECT","START DATE","DESCRIPTION","COMPLETED"\r\n'
TODO_TITLE = re.compile(r"^(Listamo|To do: .*)$")


def date_text(day):
    """A day as the list file writes it under the C locale's short date format, m/d/yy."""
    return f"{day.month}/{day.day}/{day.year % 100:02d}"


def record(subject, day, description="", done=False):
    day_text = day if isinstance(day, str) else date_text(day)
    text = f'"{subject}","{day_text}","{description}","{"x" if done else ""}"\r\n'
    return text.encode()


def today():
    return datetime.date.today()


def section_centre(name):
    left = 0
    for text, width in SECTION_WIDTHS:
        if text == name:
            return left + width // 2, TOOLBAR_HEIGHT // 2
        left += width
    raise KeyError(name)


def row_centre(row, x=TEXT_X):
    return LIST_LEFT + x, LIST_TOP + 2 + row * ROW_HEIGHT + ROW_HEIGHT // 2


class Listamo:
    """The program under test, running on one desktop."""

    def __init__(self, desk, program):
        self.desk = desk
        self.program = program
        self.proc = None

    # -- files ---------------------------------------------------------------------------------

    def path(self, name):
        return os.path.join(self.desk.work, name)

    def write_list(self, records, name="todo.txt"):
        data = HEADER + b"".join(records)
        with open(self.path(name), "wb") as f:
            f.write(data)
        return data

    def read(self, path):
        try:
            with open(path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def wait_file(self, path, expected, timeout=10):
        """Waits until the file holds exactly `expected`; fails showing what it holds."""
        try:
            wait_until(lambda: self.read(path) == expected, timeout, f"{path} to be written")
        except Failure:
            raise Failure(f"{path} holds {self.read(path)!r}\n  expected {expected!r}") from None

    @property
    def settings_file(self):
        return os.path.join(self.desk.home, ".config", "Quorvel", "Listamo.conf")

    def settings(self):
        """The settings file's values by key name, in the INI form Qt writes."""
        values = {}
        data = self.read(self.settings_file)
        if data is None:
            return values
        for line in data.decode("utf-8", "replace").splitlines():
            if "=" not in line or line.startswith(("[", ";", "#")):
                continue
            key, value = line.split("=", 1)
            key = re.sub(r"%([0-9A-Fa-f]{2})", lambda m: chr(int(m.group(1), 16)), key.strip())
            value = value.strip()
            if len(value) >= 2 and value[0] == value[-1] == '"':
                value = value[1:-1].replace('\\"', '"').replace("\\\\", "\\")
            # Qt writes bytes that must come back unchanged as @ByteArray(...).
            m = re.fullmatch(r"@ByteArray\((.*)\)", value)
            values[key] = m.group(1) if m else value
        return values

    def wait_load_path(self, expected, timeout=10):
        try:
            wait_until(lambda: self.settings().get("Load Path") == expected, timeout,
                       f'"Load Path" to be {expected!r}')
        except Failure:
            raise Failure(f"settings hold {self.settings()!r}; expected Load Path {expected!r}") from None

    # -- process -------------------------------------------------------------------------------

    def start(self, *args, name="listamo", env=None):
        """Starts the program in the desktop's environment, or in `env` when given."""
        proc = self.desk.start_program(self.program, args, name=name, env=env)
        if self.proc is None:
            self.proc = proc
        return proc

    def wait_exit(self, proc, timeout):
        try:
            return proc.wait(timeout=timeout)
        except Exception:
            raise Failure(f"the program (pid {proc.pid}) did not end within {timeout:g} s") from None

    def copies(self):
        return self.desk.program_processes(self.program)

    # -- windows -------------------------------------------------------------------------------

    def own_windows(self):
        """Visible windows of the running copy."""
        check(self.proc is not None, "the program was not started")
        return self.desk.search("--onlyvisible", "--pid", str(self.proc.pid))

    def todo_window(self):
        for w in self.own_windows():
            title = self.desk.title(w) or ""
            if TODO_TITLE.match(title) and "_DIALOG" not in self.desk.window_type(w):
                g = self.desk.geometry(w)
                if g and g.viewable and not g.override_redirect:
                    return w
        return None

    def wait_window(self, timeout=10):
        return wait_until(self.todo_window, timeout, "the to-do window to show")

    def wait_active(self, timeout=5):
        """Waits for the to-do window to show and come forward; returns it."""
        window = self.wait_window(timeout=timeout)
        wait_until(lambda: self.desk.active_window() == self.todo_window(), timeout,
                   "the to-do window to come forward")
        return window

    def wait_hidden(self, timeout=10):
        wait_until(lambda: self.todo_window() is None, timeout, "the to-do window to hide")

    def wait_title(self, window, expected, timeout=10):
        try:
            wait_until(lambda: self.desk.title(window) == expected, timeout, f"the caption {expected!r}")
        except Failure:
            raise Failure(f"the caption is {self.desk.title(window)!r}; expected {expected!r}") from None

    def dialogs(self):
        found = []
        for w in self.own_windows():
            if "_NET_WM_WINDOW_TYPE_DIALOG" in self.desk.window_type(w):
                found.append(w)
        return found

    def wait_dialog(self, what, title=None, timeout=10):
        def probe():
            for w in self.dialogs():
                if title is None or self.desk.title(w) == title:
                    return w
            return None

        return wait_until(probe, timeout, what)

    def wait_box_in_front(self, box, window, picture):
        """The window a box blocks must not cover it: the box stays in front and keeps the keys."""
        wait_until(lambda: self.desk.active_window() == box, 5, "the box to keep the keyboard")
        order = self.desk.stacking()
        check(order.index(box) > order.index(window), "the to-do window covers the box")
        self.desk.screenshot(picture)

    def wait_dialog_gone(self, dialog, timeout=10):
        wait_until(lambda: dialog not in self.dialogs(), timeout, "the dialog to close")

    def open_window_menu(self):
        """Right-clicks the toolbar strip, beside its sections: the window's own menu opens."""
        self.desk.click(self.wait_window(), 330, 12, button=3)
        return self.wait_popup("the window's menu")

    def minimise(self):
        """Clicks the to-do window's iconify button and waits for the window to go."""
        self.desk.click_at(*self.desk.iconify_button(self.wait_window()))
        wait_until(lambda: self.todo_window() is None, 5, "the window to be minimised")

    def close_window(self, window):
        """Clicks the close button on the window manager's title bar."""
        self.desk.click_at(*self.desk.close_button(window))

    # -- the window's controls -----------------------------------------------------------------

    def click_section(self, window, name):
        self.desk.click(window, *section_centre(name))

    def click_row(self, window, row, repeat=1):
        self.desk.click(window, *row_centre(row), repeat=repeat)

    def tick_row(self, window, row):
        self.desk.click(window, *row_centre(row, CHECK_BOX_X))

    def row_bands(self, window):
        """The day list's six row bands as one picture of the window shows them."""
        g = self.desk.geometry(window)
        shot = self.desk.capture()
        bands = []
        for row in range(6):
            top = g.y + LIST_TOP + 2 + row * ROW_HEIGHT
            bands.append(shot.crop(g.x + LIST_LEFT + 4, top + 3, LIST_WIDTH - 24, ROW_HEIGHT - 6))
        return bands

    def rows_shown(self, window):
        """How many rows of the day list show something (text, a check box, a highlight)."""
        return sum(1 for band in self.row_bands(window) if len(band.colours()) > 1)

    def selected_look(self, window):
        """What the selected row shows, wherever it is in the list: the places of its text and check
        box (whatever their colours, which change with the focus); None while no row is selected.
        The selected row is the one whose background is not the list's own."""
        bands = self.row_bands(window)
        backgrounds = [band.commonest_colour() for band in bands]
        plain = max(set(backgrounds), key=backgrounds.count)
        chosen = [band for band, colour in zip(bands, backgrounds) if colour != plain and len(band.colours()) > 1]
        return chosen[0].shape() if len(chosen) == 1 else None

    def wait_rows(self, window, expected, timeout=10):
        def settled():
            # Held for a moment, so that a list caught before painting or mid-rebuild does not count.
            if self.rows_shown(window) != expected:
                return False
            time.sleep(0.3)
            return self.rows_shown(window) == expected

        try:
            wait_until(settled, timeout, f"{expected} rows in the list")
        except Failure:
            raise Failure(f"the list shows {self.rows_shown(window)} rows; expected {expected}") from None

    def type_into_editor(self, window, *lines):
        self.desk.click(window, *EDITOR)
        self.desk.key("ctrl+a")
        for i, line in enumerate(lines):
            if i:
                self.desk.key("Return")
            self.desk.type(line)

    def answer_text_box(self, title, text):
        """Fills in the one-line input box that has just opened and confirms it."""
        box = self.wait_dialog(f"the {title!r} input box", title=title)
        self.desk.key("ctrl+a")
        self.desk.type(text)
        self.desk.key("Return")
        self.wait_dialog_gone(box)

    def answer_file_dialog(self, what, path):
        """Types a path into the file dialog's name field and confirms it."""
        dialog = self.wait_dialog(f"the {what} dialog")
        time.sleep(0.3)  # the name field takes the focus once the dialog is up
        self.desk.key("ctrl+a")
        self.desk.type(path)
        self.desk.key("Return")
        try:
            self.wait_dialog_gone(dialog, timeout=2)
        except Failure:
            # The name field's completer may have taken the first Return; a person presses it again.
            self.desk.key("Return")
            self.wait_dialog_gone(dialog)

    # -- tray ----------------------------------------------------------------------------------

    def wait_tray_icon(self, timeout=10):
        return wait_until(lambda: self.desk.tray_icons(), timeout, "the tray icon")[0]

    def click_tray(self, button=1):
        _, x, y = self.wait_tray_icon()
        self.desk.click_at(x, y, button)

    def wait_popup(self, what, timeout=5):
        return wait_until(lambda: self.desk.popups(), timeout, what)[0]

    def open_tray_menu(self):
        self.click_tray(button=3)
        return self.wait_popup("the tray menu")

    def choose_exit(self, proc):
        """Chooses Exit by its key in the tray menu that is open: the program ends with exit code 0."""
        self.desk.key("x")
        rc = self.wait_exit(proc, timeout=10)
        check(rc == 0, f"Exit ended the program with exit code {rc}")

    def exit_and_start_again(self):
        """Exit from the tray menu, then a new start of the program; returns its to-do window."""
        self.open_tray_menu()
        self.choose_exit(self.proc)
        self.proc = None
        self.start(name="listamo-again")
        return self.wait_window()
