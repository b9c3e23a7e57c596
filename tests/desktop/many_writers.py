"""Scenarios about one list with several writers and sessions that end without asking: the X server
goes away after typing, two desktops close at once, the list's folder is mounted after start, and
another program replaces the file while the window holds a change. Whatever was typed a moment
before, and whatever the others wrote, must be in the file afterwards.

scenarios.py runs these beside its own.
"""

import csv
import io
import os
import signal
import subprocess
import threading
import time

from listamo import HEADER, Listamo, date_text, record, today
from sessions import Skipped
from xdesktop import Desktop, Failure, check, scenario, wait_until


def items(data):
    """The list file's records as (subject, date, description, done) tuples, header left out."""
    if data is None:
        return None
    rows = list(csv.reader(io.StringIO(data.decode("utf-8", "replace"), newline="")))
    return [tuple(row) for row in rows[1:]]


def item(subject, description="", done=False, day=None):
    return (subject, date_text(day or today()), description, "x" if done else "")


def encode(entries):
    return HEADER + b"".join(record(s, d, desc, done == "x") for s, d, desc, done in entries)


class Findings:
    """Checks that let the scenario go on, so that one run tells everything it saw; raises at the end."""

    def __init__(self):
        self.failed = []

    def check(self, condition, message):
        if not condition:
            print(f"FINDING: {message}", flush=True)
            self.failed.append(message)
        return condition

    def run(self, what, fn, *args, **kwargs):
        try:
            return fn(*args, **kwargs)
        except Failure as e:
            self.check(False, f"{what}: {e}")
            return None

    def wait_items(self, app, path, expected, timeout, what):
        """Waits until the file holds exactly these items, in any order."""
        want = sorted(expected)
        try:
            wait_until(lambda: sorted(items(app.read(path)) or []) == want, timeout, what)
            return True
        except Failure:
            got = items(app.read(path))
            missing = [i for i in want if i not in (got or [])]
            extra = [i for i in (got or []) if i not in want]
            return self.check(False, f"{what}: {path} holds {got}; missing {missing}, unexpected {extra}")

    def end(self):
        if self.failed:
            raise Failure(f"{len(self.failed)} finding(s):\n  " + "\n  ".join(self.failed))


class FileHistory:
    """Every version some files took, polled ten times a second in a thread of its own: what a
    failure shows of how the writers got where they are. `paths` maps a label to a file."""

    def __init__(self, paths):
        self.paths = paths
        self.began = time.monotonic()
        self.versions = []  # (seconds, label, bytes)
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._poll, daemon=True)
        self.thread.start()

    def _poll(self):
        last = {}
        while not self.done.wait(0.1):
            for label, path in self.paths.items():
                try:
                    with open(path, "rb") as f:
                        data = f.read()
                except OSError:
                    data = None
                if data != last.get(label):
                    last[label] = data
                    self.versions.append((time.monotonic() - self.began, label, data))

    def since(self, moment):
        return "\n".join(f"  {at:7.2f} s {label:8} {items(data)}" for at, label, data in self.versions
                         if at >= moment - self.began)

    def stop(self):
        self.done.set()
        self.thread.join(timeout=2)


def add_item(app, window, subject, description):
    """Add, then rename the new item and describe it, as a person does with the keys: the new item
    is the selected one, wherever a merge with another writer's version puts its row (a click on
    the row where it was added would then rename someone else's item)."""
    # The new row is known by its selection and its content, not by the number of rows: a merge
    # may bring another writer's item at any moment, and it keeps the selection on its item.
    shown = {band.shape() for band in app.row_bands(window) if len(band.colours()) > 1}

    def added():
        look = app.selected_look(window)
        if look is None or look in shown:
            return False
        time.sleep(0.3)  # held, so that a list caught mid-rebuild does not count
        return app.selected_look(window) == look

    app.click_section(window, "Add")
    try:
        wait_until(added, 10, "the added row to show selected")
    except Failure:
        raise Failure(f"no new row shows selected; the list shows {app.rows_shown(window)} rows") from None
    app.desk.key("F2")
    app.answer_text_box("Rewrite", subject)
    app.type_into_editor(window, description)


def close_window(findings, app, window, what):
    app.close_window(window)
    wait_closed(findings, app, what)


def wait_closed(findings, app, what):
    """Waits for the window that was told to close to hide; a box that opens instead is a finding:
    photographed, then answered."""
    hidden_or_box = wait_until(lambda: app.dialogs() or app.todo_window() is None, 10,
                               f"{what}: the window to hide or a box to open")
    if hidden_or_box is True:
        return
    box = hidden_or_box[0]
    time.sleep(0.3)  # let it paint
    picture = app.desk.screenshot(f"{app.desk.name}-box-{int(time.monotonic() * 1000)}.png")
    findings.check(False, f"{what}: a box {app.desk.title(box)!r} opened on closing; see {picture}")
    app.desk.activate(box)
    app.desk.key("Return")
    app.wait_dialog_gone(box)
    app.wait_hidden()


def no_bak(findings, folder, what):
    baks = [f for f in os.listdir(folder) if ".bak" in f]
    findings.check(not baks, f"{what}: copies kept aside in {folder}: {baks}")


def no_boxes(findings, app, what):
    boxes = [(w, app.desk.title(w)) for w in app.dialogs()] if app.proc and app.proc.poll() is None else []
    findings.check(not boxes, f"{what}: boxes open: {boxes}")


def kill_display(desk):
    """Kills the desktop's X server (SIGKILL), as a session that ends without asking does."""
    # The server of this desktop's display: a number tried first and found taken left a server
    # of its own in the list, already ended.
    number = desk.display.lstrip(":")
    xvfb = next(p for n, p in desk.procs.started if n == f"xvfb-{number}")
    check(xvfb.poll() is None, f"the X server of :{number} is not running")
    xvfb.send_signal(signal.SIGKILL)
    xvfb.wait(timeout=5)
    # A killed server leaves its lock and socket behind, which would keep the display taken; once
    # they are gone another desktop may take the number, so nothing here looks at it again.
    for leftover in (f"/tmp/.X{number}-lock", f"/tmp/.X11-unix/X{number}"):
        if os.path.exists(leftover):
            os.remove(leftover)
    desk.display = None


def wait_end(findings, app, proc, what):
    try:
        rc = app.wait_exit(proc, timeout=10)
        print(f"{what}: the program ended with exit code {rc}", flush=True)
    except Failure as e:
        findings.check(False, f"{what}: {e}; its threads:\n{backtrace(proc.pid)}")


SIGNAL_AND_DISPLAY_TRIALS = 3


@scenario
def x_server_killed(app, desk):
    """An item added and described, then the X server is killed 0.3 s later (a logout without a
    session manager), before the automatic save's moment: the program ends, and the list file
    holds what was typed. Then, on desktops
    of their own, an item typed and at once SIGTERM and the X server's end together, a few times:
    each time the file holds it."""
    findings = Findings()
    app.write_list([record("Call Anna", today(), "about Sunday")])
    proc = app.start()
    window = app.wait_window()
    app.wait_rows(window, 1)
    add_item(app, window, "Buy milk", "Two litres")
    time.sleep(0.3)
    kill_display(desk)
    wait_end(findings, app, proc, "the X server killed")
    expected = [item("Call Anna", "about Sunday"), item("Buy milk", "Two litres")]
    findings.wait_items(app, app.path("todo.txt"), expected, 2, "the list after the X server was killed")

    for trial in range(1, SIGNAL_AND_DISPLAY_TRIALS + 1):
        with Desktop(f"{desk.name}-signal-{trial}", desk.out_dir) as other:
            copy = Listamo(other, app.program)
            copy.write_list([record("Call Anna", today(), "about Sunday")])
            proc = copy.start()
            window = copy.wait_window()
            copy.wait_rows(window, 1)
            typed = item(f"Typed at the end ({trial})", "just now")
            add_item(copy, window, typed[0], typed[2])
            proc.send_signal(signal.SIGTERM)
            kill_display(other)
            what = f"trial {trial}: SIGTERM and the X server's end together"
            wait_end(findings, copy, proc, what)
            findings.wait_items(copy, copy.path("todo.txt"), [item("Call Anna", "about Sunday"), typed], 2, what)
    findings.end()


def backtrace(pid):
    """Where each thread of a process that should have ended is, as gdb sees it."""
    try:
        result = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt 25"],
                                capture_output=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as e:
        return f"  (no backtrace: {e})"
    lines = result.stdout.decode(errors="replace").splitlines()
    return "\n".join(f"  {line}" for line in lines if line.startswith(("Thread", "#")))


def second_desktop(desk):
    """Another X desktop of the same user on this machine: its own display and runtime folder,
    the same home and working folder."""
    other = Desktop(f"{desk.name}-second", desk.out_dir)
    other.home, other.config, other.work = desk.home, desk.config, desk.work
    return other


# (case, seconds between the two closings, whether the second desktop adds an item too)
RACES = [("closed within 300 ms", 0.2, True), ("closed 1 s apart", 1.0, True),
         ("an unchanged copy closes 200 ms after the other's save", 0.2, False)]


@scenario
def two_desktop_race(app, desk):
    """Two copies on two displays share one list file; each adds an item (or one does), and both
    windows close close together: the file holds both items, no copy is kept aside and no box says
    the file was changed by another program."""
    findings = Findings()
    base = [item("Call Anna", "about Sunday"), item("Pay rent")]
    history = FileHistory({"todo.txt": app.path("todo.txt")})
    with second_desktop(desk) as other:
        peer = Listamo(other, app.program)
        for number, (case, gap, both) in enumerate(RACES, 1):
            print(f"case {number}: {case}", flush=True)
            began = time.monotonic()
            for leftover in os.listdir(desk.work):
                os.remove(os.path.join(desk.work, leftover))
            with open(app.path("todo.txt"), "wb") as f:
                f.write(encode(base))
            app.proc = peer.proc = None
            first, second = app.start(name=f"listamo-{number}"), peer.start(name=f"listamo-{number}-second")
            try:
                windows = [app.wait_window(), peer.wait_window()]
                for copy, window in zip((app, peer), windows):
                    copy.wait_rows(window, len(base))
                ours = item(f"From desktop one ({number})", "first")
                add_item(app, windows[0], ours[0], ours[2])
                expected = base + [ours]
                if both:
                    theirs = item(f"From desktop two ({number})", "second")
                    add_item(peer, windows[1], theirs[0], theirs[2])
                    expected.append(theirs)
                app.close_window(windows[0])
                time.sleep(gap)
                peer.close_window(windows[1])
                for copy in (app, peer):
                    wait_closed(findings, copy, f"case {number}")
                time.sleep(1.5)  # the reread after the other's save, and any box it brings
                if not findings.wait_items(app, app.path("todo.txt"), expected, 5, f"case {number} ({case})"):
                    print(f"the file's versions in case {number}:\n{history.since(began)}", flush=True)
                no_bak(findings, desk.work, f"case {number}")
                for copy in (app, peer):
                    no_boxes(findings, copy, f"case {number}")
                    # Opened again, each window shows the list as the file holds it.
                    copy.click_tray()
                    findings.run(f"case {number}: the window on {copy.desk.display}", copy.wait_rows,
                                 copy.wait_window(), len(expected))
                desk.screenshot(f"two_desktop_race-{number}-first.png")
                other.screenshot(f"two_desktop_race-{number}-second.png")
            finally:
                for proc in (first, second):
                    desk.procs.stop(proc)
    history.stop()
    findings.end()


def mount_bind(source, target):
    result = subprocess.run(["mount", "--bind", source, target], capture_output=True, timeout=10)
    check(result.returncode == 0, f"mount --bind failed: {result.stderr.decode(errors='replace').strip()}")


def umount(target):
    subprocess.run(["umount", "-l", target], capture_output=True, timeout=10)


@scenario
def late_mounted_folder(app, desk):
    """The list's folder is an empty mount point at start, or is not there at all, or is the
    folder the program started in with the list named without a folder (`todo.txt`, as at an
    autostart before a network or encrypted home is mounted); then a disk holding the list is
    mounted there: the window shows its items, and an added item is saved beside them, with no
    copy kept aside."""
    if os.geteuid() != 0:
        raise Skipped("mount --bind needs root")
    findings = Findings()
    old = [item("Call Anna", "about Sunday"), item("Pay rent", "by Friday")]
    cases = ("an empty mount point", "a folder made and mounted later", "the start folder, the list by name")
    for number, case in enumerate(cases, 1):
        print(f"case {number}: {case}", flush=True)
        disk = os.path.join(desk.root, f"disk-{number}")
        share = os.path.join(desk.root, f"share-{number}")
        os.makedirs(disk)
        with open(os.path.join(disk, "todo.txt"), "wb") as f:
            f.write(encode(old))
        if number != 2:
            os.makedirs(share)
        os.makedirs(os.path.dirname(app.settings_file), exist_ok=True)
        load_path = "todo.txt" if number == 3 else f"{share}/todo.txt"
        with open(app.settings_file, "w") as f:
            f.write(f"[General]\nLoad%20Path={load_path}\n")
        app.proc = None
        if number == 3:
            proc = desk.procs.spawn(f"listamo-{number}", [app.program], desk.env, cwd=share, core=True)
            app.proc = proc
        else:
            proc = app.start(name=f"listamo-{number}")
        mounted = False
        try:
            window = app.wait_window()
            time.sleep(1.0)  # the program has settled on a list that is not there
            os.makedirs(share, exist_ok=True)
            mount_bind(disk, share)
            mounted = True
            findings.run(f"case {number}: the window after the mount", app.wait_rows, window, len(old))
            added = item(f"Added after the mount ({number})", "new")
            add_item(app, window, added[0], added[2])
            close_window(findings, app, window, f"case {number}")
            findings.wait_items(app, os.path.join(share, "todo.txt"), old + [added], 5, f"case {number} ({case})")
            no_bak(findings, share, f"case {number}")
            no_boxes(findings, app, f"case {number}")
        finally:
            desk.procs.stop(proc)
            if mounted:
                umount(share)
    findings.end()


@scenario
def rewritten_while_changed(app, desk):
    """The window holds an added item, not closed; another program replaces the file by a rename,
    adding an item of its own: within a few seconds the file holds both, and the window shows both."""
    findings = Findings()
    app.write_list([record("Call Anna", today(), "about Sunday")])
    app.start()
    window = app.wait_window()
    app.wait_rows(window, 1)
    add_item(app, window, "Buy milk", "Two litres")
    theirs = [item("Call Anna", "about Sunday"), item("Pay rent", "by Friday")]
    part = app.path(".todo.txt.part")
    with open(part, "wb") as f:
        f.write(encode(theirs))
    os.replace(part, app.path("todo.txt"))
    expected = theirs + [item("Buy milk", "Two litres")]
    findings.wait_items(app, app.path("todo.txt"), expected, 6, "the file a few seconds after the rewrite")
    findings.run("the window after the merge", app.wait_rows, window, 3, timeout=3)
    desk.window_picture(window, "rewritten_while_changed_window.png")
    close_window(findings, app, window, "closing")
    findings.wait_items(app, app.path("todo.txt"), expected, 3, "the file after closing")
    no_bak(findings, desk.work, "after closing")
    no_boxes(findings, app, "after closing")
    findings.end()


def write_slowly(path, data, order, gap):
    """Another program rewriting the file in place in two steps, `gap` seconds apart: the new bytes
    over the old ones, then the rest cut off; or the file emptied, then written in two pieces."""
    if order == "write, then truncate":
        with open(path, "r+b") as f:
            f.write(data)
            f.flush()
            time.sleep(gap)
            f.truncate(len(data))
    else:
        with open(path, "wb") as f:
            f.flush()
            half = len(data) // 2
            time.sleep(gap / 2)
            f.write(data[:half])
            f.flush()
            time.sleep(gap / 2)
            f.write(data[half:])


@scenario
def slow_writer(app, desk):
    """The window holds an added item; another program rewrites the list in place, slowly, with
    three changes of its own (a tick, a deletion, a description): whatever the order of its steps
    and the gap between them, the file ends with all of them and the window's item, nothing of a
    half-written state (no item back, none twice, no junk), and no copy kept aside."""
    findings = Findings()
    start = [item("Call Anna", "about Sunday"), item("Pay rent", "by Friday"), item("Water plants")]
    theirs = [item("Call Anna", "about Sunday", done=True), item("Water plants", "the big ones")]
    ours = item("Buy milk", "Two litres")
    cases = [(order, gap) for order in ("write, then truncate", "truncate, then write in two pieces")
             for gap in (0.5, 1.0)]
    for number, (order, gap) in enumerate(cases, 1):
        what = f"case {number}: {order}, {gap:g} s apart"
        print(what, flush=True)
        path = app.path("todo.txt")
        with open(path, "wb") as f:
            f.write(encode(start))
        app.proc = None
        proc = app.start(name=f"listamo-{number}")
        try:
            window = app.wait_window()
            app.wait_rows(window, 3)
            add_item(app, window, ours[0], ours[2])
            write_slowly(path, encode(theirs), order, gap)
            findings.wait_items(app, path, theirs + [ours], 10, what)
            findings.run(f"{what}: the window", app.wait_rows, window, 3, timeout=5)
            close_window(findings, app, window, what)
            findings.wait_items(app, path, theirs + [ours], 3, f"{what}, after closing")
            no_bak(findings, desk.work, what)
            no_boxes(findings, app, what)
        finally:
            desk.procs.stop(proc)
    findings.end()
