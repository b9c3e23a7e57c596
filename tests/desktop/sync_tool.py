"""Two computers that share a folder through Syncthing, both on this machine and on loopback only.

Each daemon has a home of its own with a generated key and a configuration written here: no global
or local discovery, no relays, no NAT traversal, no usage or crash reports, no upgrades; it listens
on a static 127.0.0.1 port, knows the other by its address, and serves its REST API on 127.0.0.1
with a key of its own. Both share one folder, watched for changes with a short delay; the scenarios
also ask for a scan through the API so that nothing waits on the watcher.

scenarios.py runs the scenarios here like its own.
"""

import json
import os
import secrets
import shutil
import socket
import time
import urllib.error
import urllib.request
import xml.etree.ElementTree as ET

from listamo import HEADER, Listamo, record, today
from many_writers import FileHistory, Findings, add_item, encode, item, items, no_boxes, wait_closed
from xdesktop import COMMAND_TIMEOUT, Desktop, Failure, check, scenario, wait_until

FOLDER = "lists"
CONFLICT_MARK = ".sync-conflict-"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _set(parent, tag, text):
    node = parent.find(tag)
    if node is None:
        node = ET.SubElement(parent, tag)
    node.text = str(text)
    return node


class Syncthing:
    """One daemon: its home, its synced folder, its REST API."""

    def __init__(self, desk, name, folder):
        self.desk = desk
        self.name = name
        self.home = os.path.join(desk.root, f"syncthing-{name}")
        self.folder = folder
        self.port = free_port()
        self.gui_port = free_port()
        self.key = secrets.token_hex(16)
        self.proc = None
        os.makedirs(self.folder, exist_ok=True)
        os.makedirs(os.path.join(self.folder, ".stfolder"), exist_ok=True)
        desk.run("syncthing", "generate", f"--home={self.home}", "--no-default-folder")
        self.id = desk.run("syncthing", "serve", f"--home={self.home}", "--device-id").decode().strip()
        check(len(self.id) == 63, f"unexpected device id {self.id!r}")

    def configure(self, peer):
        path = os.path.join(self.home, "config.xml")
        tree = ET.parse(path)
        root = tree.getroot()
        gui = root.find("gui")
        _set(gui, "address", f"127.0.0.1:{self.gui_port}")
        _set(gui, "apikey", self.key)
        gui.set("tls", "false")
        options = root.find("options")
        for tag, value in (
            ("listenAddress", f"tcp://127.0.0.1:{self.port}"),
            ("globalAnnounceEnabled", "false"),
            ("localAnnounceEnabled", "false"),
            ("relaysEnabled", "false"),
            ("natEnabled", "false"),
            ("urAccepted", "-1"),
            ("urSeen", "3"),
            ("crashReportingEnabled", "false"),
            ("autoUpgradeIntervalH", "0"),
            ("startBrowser", "false"),
            ("announceLANAddresses", "false"),
            ("stunKeepaliveStartS", "0"),
            ("reconnectionIntervalS", "1"),
            ("setLowPriority", "true"),
        ):
            _set(options, tag, value)
        for node in options.findall("unackedNotificationID"):
            options.remove(node)
        # Both devices, each at its one static address.
        for node in root.findall("device"):
            root.remove(node)
        for daemon in (self, peer):
            device = ET.SubElement(root, "device", id=daemon.id, name=daemon.name, compression="metadata",
                                   introducer="false", skipIntroductionRemovals="false", introducedBy="")
            _set(device, "address", f"tcp://127.0.0.1:{daemon.port}")
            _set(device, "paused", "false")
            _set(device, "autoAcceptFolders", "false")
        folder = ET.SubElement(root, "folder", id=FOLDER, label=FOLDER, path=self.folder, type="sendreceive",
                               rescanIntervalS="3600", fsWatcherEnabled="true", fsWatcherDelayS="1",
                               ignorePerms="false", autoNormalize="true")
        _set(folder, "filesystemType", "basic")
        for daemon in (self, peer):
            ET.SubElement(folder, "device", id=daemon.id, introducedBy="")
        _set(folder, "minDiskFree", "1").set("unit", "%")
        _set(folder, "maxConflicts", "10")
        _set(folder, "paused", "false")
        # No fsync: this is a test folder, and fsync on a loaded disk slows every pull.
        _set(folder, "disableFsync", "true")
        root.set("version", root.get("version", "36"))
        tree.write(path)

    def start(self):
        env = dict(self.desk._base_env(), HOME=self.home, STNORESTART="1", STNOUPGRADE="1",
                   STNODEFAULTFOLDER="1")
        self.proc = self.desk.procs.spawn(
            f"syncthing-{self.name}",
            ["nice", "syncthing", "serve", f"--home={self.home}", "--no-browser", "--no-restart",
             "--no-upgrade", "--no-default-folder", "--logflags=3"], env, cwd=self.home)

    # -- REST ----------------------------------------------------------------------------------

    def rest(self, method, path, **query):
        url = f"http://127.0.0.1:{self.gui_port}{path}"
        if query:
            url += "?" + "&".join(f"{k}={v}" for k, v in query.items())
        request = urllib.request.Request(url, method=method, headers={"X-API-Key": self.key},
                                         data=b"" if method == "POST" else None)
        with urllib.request.urlopen(request, timeout=COMMAND_TIMEOUT) as answer:
            body = answer.read()
        return json.loads(body) if body.strip() else None

    def answers(self):
        try:
            return self.rest("GET", "/rest/system/ping")
        except (urllib.error.URLError, ConnectionError, OSError):
            return None

    def connected(self, peer):
        connections = self.rest("GET", "/rest/system/connections")["connections"]
        return connections.get(peer.id, {}).get("connected", False)

    def pause(self, peer):
        self.rest("POST", "/rest/system/pause", device=peer.id)

    def resume(self, peer):
        self.rest("POST", "/rest/system/resume", device=peer.id)

    def scan(self):
        self.rest("POST", "/rest/db/scan", folder=FOLDER)

    def settled_with(self, peer):
        """Idle with nothing to pull, and the peer has all of this side's files."""
        status = self.rest("GET", "/rest/db/status", folder=FOLDER)
        if status.get("state") != "idle" or status.get("needTotalItems", 1) != 0:
            return False
        completion = self.rest("GET", "/rest/db/completion", folder=FOLDER, device=peer.id)
        return completion.get("completion") == 100 and completion.get("needItems", 1) == 0

    # -- the folder ----------------------------------------------------------------------------

    def path(self, name):
        return os.path.join(self.folder, name)

    def files(self):
        """The folder's files, without Syncthing's own."""
        own = (".stfolder", ".syncthing.", "~syncthing~")
        return sorted(f for f in os.listdir(self.folder) if not f.startswith(own))

    def conflict_copies(self):
        return [f for f in self.files() if CONFLICT_MARK in f]

    def read(self, name="todo.txt"):
        try:
            with open(self.path(name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def write(self, data, name="todo.txt"):
        """Replaces a file as a sync tool or an editor does: a new file renamed over the old one."""
        part = self.path(f".{name}.part")
        with open(part, "wb") as f:
            f.write(data)
        os.replace(part, self.path(name))


class SyncedPair:
    """Two daemons, `a` and `b`, sharing one folder; started connected."""

    def __init__(self, desk, folder_a, folder_b):
        self.a = Syncthing(desk, "laptop", folder_a)
        self.b = Syncthing(desk, "desktop", folder_b)
        self.a.configure(self.b)
        self.b.configure(self.a)

    def start(self, timeout=30):
        began = time.monotonic()
        for daemon in (self.a, self.b):
            daemon.start()
        for daemon in (self.a, self.b):
            wait_until(lambda: daemon.proc.poll() is not None or daemon.answers(), timeout,
                       f"Syncthing {daemon.name}'s API")
            check(daemon.proc.poll() is None, f"Syncthing {daemon.name} ended with {daemon.proc.poll()}")
        self.wait_connected(timeout)
        print(f"Syncthing: two daemons up and connected in {time.monotonic() - began:.1f} s", flush=True)

    def wait_connected(self, timeout=30):
        wait_until(lambda: self.a.connected(self.b) and self.b.connected(self.a), timeout,
                   "the two Syncthing daemons to connect")

    def pause(self):
        self.a.pause(self.b)
        wait_until(lambda: not self.a.connected(self.b) and not self.b.connected(self.a), 10,
                   "the connection to go")

    def resume(self):
        self.a.resume(self.b)

    def scan(self):
        for daemon in (self.a, self.b):
            daemon.scan()

    def settled(self):
        return (self.a.connected(self.b) and self.b.connected(self.a) and self.a.settled_with(self.b)
                and self.b.settled_with(self.a))

    def wait_same(self, name="todo.txt", timeout=30, extra=lambda: True, what=None):
        """Waits until both folders hold the same files, `name` alike on both sides, both daemons
        settled and `extra()` holds; a scan is asked for now and then. Returns the seconds it took."""
        began = time.monotonic()
        last_scan = [0.0]

        def probe():
            if time.monotonic() - last_scan[0] > 2:
                self.scan()
                last_scan[0] = time.monotonic()
            return (self.a.read(name) is not None and self.a.read(name) == self.b.read(name)
                    and self.a.files() == self.b.files() and self.settled() and extra())

        try:
            wait_until(probe, timeout, what or f"{name} to be the same on both sides", interval=0.2)
        except Failure as e:
            raise Failure(f"{e}\n{self.describe(name)}") from None
        return time.monotonic() - began

    def describe(self, name="todo.txt"):
        lines = []
        for daemon in (self.a, self.b):
            lines.append(f"  {daemon.name}: files {daemon.files()}")
            lines.append(f"  {daemon.name}: {name} = {daemon.read(name)!r}")
        return "\n".join(lines)


class NoDisplay(Desktop):
    """The folders and logs of a desktop, without an X server: for what needs no window."""

    def _start(self):
        self.env = self._base_env()


@scenario(desktop=NoDisplay)
def syncthing_plain_files(app, desk):
    """Two Syncthing daemons on loopback share a folder: a file written on one side arrives on the
    other; paused, both sides change it; resumed, both end with the same file and one conflict copy,
    as Syncthing keeps the other version."""
    pair = SyncedPair(desk, os.path.join(desk.root, "laptop"), os.path.join(desk.root, "desktop"))
    pair.start()
    base = HEADER + record("Call Anna", today())
    pair.a.write(base)
    took = pair.wait_same()
    check(pair.b.read() == base, "the other side holds another list")
    print(f"a new list reached the other side in {took:.1f} s")

    pair.pause()
    pair.a.write(base + record("From the laptop", today()))
    time.sleep(1.1)  # the later change wins: let the desktop's be clearly later
    pair.b.write(base + record("From the desktop", today()))
    pair.scan()
    time.sleep(1.5)
    check(pair.a.read() != pair.b.read(), "the change reached the other side while paused")
    began = time.monotonic()
    pair.resume()
    pair.wait_connected()
    pair.wait_same(extra=lambda: pair.a.conflict_copies() and pair.b.conflict_copies(),
                   what="one list and a conflict copy on both sides")
    print(f"resumed: same files on both sides after {time.monotonic() - began:.1f} s: {pair.a.files()}")
    copies = pair.a.conflict_copies()
    check(len(copies) == 1 and copies[0].startswith("todo.sync-conflict-") and copies[0].endswith(".txt"),
          f"conflict copies: {copies}")
    kept = {pair.a.read(), pair.a.read(copies[0])}
    check(kept == {base + record("From the laptop", today()), base + record("From the desktop", today())},
          f"the list and its conflict copy: {kept!r}")


def _show(copy):
    """The copy's to-do window, opened from its tray icon when it is hidden."""
    if copy.todo_window() is None:
        copy.click_tray()
    return copy.wait_window()


@scenario(timeout=200)
def syncthing_two_computers(app, desk):
    """Two computers, each with its own desktop, program and Syncthing daemon, sharing the folder
    that holds todo.txt: taking turns, both adding at once, changes made while the connection is
    paused (an add on each side, a delete on one), and one item renamed on one side and ticked on
    the other while apart. After each, both computers hold the same list with every change, and no
    conflict copy or copy kept aside is left."""
    findings = Findings()
    other = Desktop(f"{desk.name}-second", desk.out_dir)
    with other:
        pair = SyncedPair(desk, desk.work, other.work)
        pair.start()
        laptop, pc = app, Listamo(other, app.program)

        def reset(case, base):
            case_began[case] = time.monotonic()
            for daemon in (pair.a, pair.b):
                for f in daemon.files():
                    if CONFLICT_MARK in f or ".bak" in f:
                        os.remove(daemon.path(f))
            pair.a.write(encode(base))
            pair.wait_same(timeout=20, extra=lambda: items(pair.b.read()) == base,
                           what=f"case {case}'s first list on both sides")
            windows = [_show(laptop), _show(pc)]
            for copy, window in zip((laptop, pc), windows):
                copy.wait_rows(window, len(base))
            return windows

        history = FileHistory({d.name: d.path("todo.txt") for d in (pair.a, pair.b)})
        case_began = {}

        def merged(case, expected, since, what):
            """Waits for both sides to hold the same list with exactly `expected`, and nothing beside it."""
            want = sorted(expected)

            def clean():
                # The list alone: no conflict copy, no copy kept aside, none of the program's own files.
                return all(d.files() == ["todo.txt"] and sorted(items(d.read()) or []) == want
                           for d in (pair.a, pair.b))

            try:
                pair.wait_same(timeout=20, extra=clean, what=f"case {case}: {what}")
            except Failure as e:
                findings.check(False, f"case {case}: {e}\n  expected items {want}\n"
                               f"  the files' versions since the case began:\n{history.since(case_began[case])}")
                return
            took = time.monotonic() - since
            print(f"case {case}: {what} on both sides {took:.1f} s after {'resume' if case in 'cd' else 'closing'}",
                  flush=True)
            time.sleep(2.0)  # nothing more comes after it: no new version ping-pongs between the sides
            findings.check(clean() and pair.a.read() == pair.b.read(),
                           f"case {case}: the list changed again after merging\n{pair.describe()}")
            for copy in (laptop, pc):
                no_boxes(findings, copy, f"case {case}")
                findings.run(f"case {case}: the {copy.desk.name} window", copy.wait_rows, _show(copy), len(want))

        pair.a.write(HEADER)
        pair.wait_same(timeout=20)
        laptop.start(name="listamo-laptop")
        pc.start(name="listamo-desktop")

        print("case a: taking turns", flush=True)
        base = [item("Call Anna a"), item("Old note a"), item("Book train a")]
        windows = reset("a", base)
        ours = item("From the laptop a", "laptop")
        add_item(laptop, windows[0], ours[0], ours[2])
        laptop.close_window(windows[0])
        wait_closed(findings, laptop, "case a")
        findings.run("case a: the desktop's window after the laptop's turn", pc.wait_rows, windows[1], 4, timeout=20)
        theirs = item("From the desktop a", "desktop")
        add_item(pc, windows[1], theirs[0], theirs[2])
        pc.close_window(windows[1])
        wait_closed(findings, pc, "case a")
        merged("a", base + [ours, theirs], time.monotonic(), "both turns")

        print("case b: both add while connected, closing within a second", flush=True)
        base = [item("Call Anna b"), item("Old note b"), item("Book train b")]
        windows = reset("b", base)
        ours, theirs = item("From the laptop b", "laptop"), item("From the desktop b", "desktop")
        add_item(laptop, windows[0], ours[0], ours[2])
        add_item(pc, windows[1], theirs[0], theirs[2])
        laptop.close_window(windows[0])
        time.sleep(0.5)
        pc.close_window(windows[1])
        for copy in (laptop, pc):
            wait_closed(findings, copy, "case b")
        merged("b", base + [ours, theirs], time.monotonic(), "both items")

        print("case c: apart, each adds, the desktop deletes an older item", flush=True)
        base = [item("Call Anna c"), item("Old note c"), item("Book train c")]
        windows = reset("c", base)
        pair.pause()
        ours, theirs = item("From the laptop c", "laptop"), item("From the desktop c", "desktop")
        add_item(laptop, windows[0], ours[0], ours[2])
        add_item(pc, windows[1], theirs[0], theirs[2])
        pc.click_row(windows[1], 1)
        pc.click_section(windows[1], "Delete")
        pc.wait_rows(windows[1], 3)
        for copy, window in zip((laptop, pc), windows):
            copy.close_window(window)
            wait_closed(findings, copy, "case c")
        pair.scan()
        time.sleep(1.5)
        resumed = time.monotonic()
        pair.resume()
        merged("c", [base[0], base[2], ours, theirs], resumed, "the merged list")

        print("case d: apart, one item renamed on the laptop and ticked on the desktop", flush=True)
        base = [item("Call Anna d"), item("Old note d"), item("Book train d")]
        windows = reset("d", base)
        pair.pause()
        laptop.click_row(windows[0], 2, repeat=2)
        laptop.answer_text_box("Rewrite", "Book train early d")
        pc.tick_row(windows[1], 2)
        time.sleep(0.3)
        for copy, window in zip((laptop, pc), windows):
            copy.close_window(window)
            wait_closed(findings, copy, "case d")
        pair.scan()
        time.sleep(1.5)
        resumed = time.monotonic()
        pair.resume()
        merged("d", base[:2] + [item("Book train early d", done=True)], resumed, "the merged list")
        desk.screenshot("syncthing_two_computers-laptop.png")
        other.screenshot("syncthing_two_computers-desktop.png")
        history.stop()
        if findings.failed:
            # The other computer's folder, beside what scenarios.py keeps of this one's.
            shutil.copytree(other.work, os.path.join(desk.log_dir, "desktop-work"), dirs_exist_ok=True)
    findings.end()
