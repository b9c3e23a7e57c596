"""A private X desktop for driving the real program the way a person does.

Each scenario gets its own Xvfb display (the first free one from :100 up), openbox as the window
manager, trayer as the tray host, and a fresh home with its own config and runtime folders, so
nothing touches the user's desktop, files or settings. Every process started here runs in its own
process group and is stopped when the scenario ends, whether it passed or not. Every wait polls
against a deadline.

Standard library only; the X side goes through xdotool, xwininfo, xprop and ImageMagick's import,
and what reaches the root window through Xlib by ctypes (RootMessages).
"""

import ctypes
import os
import re
import resource
import select
import shutil
import signal
import subprocess
import struct
import tempfile
import threading
import time
import zlib
from dataclasses import dataclass

FIRST_DISPLAY = 100
LAST_DISPLAY = 199
SCREEN = (1024, 768)
COMMAND_TIMEOUT = 10  # seconds for any one helper command (xdotool, xprop, ...)

_PR_SET_PDEATHSIG = 1

SCENARIOS = {}  # every scenario by name; its `desktop` makes the desktop it runs on

# Every process a scenario starts carries this variable in its environment, and so does whatever
# those start in turn, directly or on demand (a session bus launched by the program, a service that
# bus activates, a server): what still runs with it once the scenario is over was left behind.
RUN_MARKER = "LISTAMO_SCENARIO_RUN"
RUN_ID = f"{os.getpid()}-{time.time_ns()}"
# Also what this driver starts with its own environment (a helper command, a library's launcher).
os.environ[RUN_MARKER] = RUN_ID
# The folders of this run's desktops: a file system a leftover process mounted there (a document
# portal's) outlives it.
ROOTS = []


def scenario(fn=None, *, desktop=None, timeout=None):
    """Registers a scenario, to run on the desktop that `desktop(name, out_dir)` makes: by default
    an X desktop with a tray host. `timeout` (seconds) replaces the usual limit of a scenario."""

    def register(fn):
        fn.desktop = desktop or Desktop
        fn.timeout = timeout
        SCENARIOS[fn.__name__] = fn
        return fn

    return register(fn) if fn else register


class Failure(AssertionError):
    """A check that a person at the desktop would see failing."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(probe, timeout, what, interval=0.05):
    """Polls probe() until it returns something truthy; fails with `what` at the deadline."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def _die_with_parent():
    # If the driver itself is killed (a CTest timeout), take the child down too rather than
    # leaving a display or a program running. SIGTERM, so that Xvfb removes its socket and lock.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def _die_with_parent_leaving_core():
    # The program under test: a crash leaves a core in its working folder, which a failed
    # scenario keeps among its logs (when the system's core pattern is a plain file name).
    _die_with_parent()
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


class Processes:
    """Everything a scenario starts; stop_all() ends it in reverse order of starting."""

    def __init__(self, log_dir):
        self.log_dir = log_dir
        self.started = []  # (name, Popen)

    def spawn(self, name, argv, env, cwd=None, pass_fds=(), core=False):
        log = open(os.path.join(self.log_dir, f"{name}.log"), "ab")
        try:
            proc = subprocess.Popen(
                argv,
                env=marked(env),
                cwd=cwd,
                stdin=subprocess.DEVNULL,
                stdout=log,
                stderr=subprocess.STDOUT,
                start_new_session=True,
                pass_fds=pass_fds,
                preexec_fn=_die_with_parent_leaving_core if core else _die_with_parent,
            )
        finally:
            log.close()
        self.started.append((name, proc))
        return proc

    @staticmethod
    def stop(proc, grace=3.0):
        """SIGTERM to the process group, then SIGKILL after `grace` seconds."""
        proc.stopped_here = True
        for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, 2.0)):
            if proc.poll() is not None:
                break
            try:
                os.killpg(proc.pid, sig)
            except ProcessLookupError:
                break
            try:
                proc.wait(timeout=wait)
            except subprocess.TimeoutExpired:
                pass
        # The group may hold children that outlived the leader.
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout=2.0)
        except subprocess.TimeoutExpired:
            pass

    def stop_all(self):
        for _, proc in reversed(self.started):
            self.stop(proc)


def marked(env):
    """An environment for something a scenario starts: `env` with the scenario's run marker."""
    return dict(os.environ if env is None else env, **{RUN_MARKER: RUN_ID})


def left_running():
    """Processes other than this one that carry this run's marker: (pid, command line)."""
    marker = f"{RUN_MARKER}={RUN_ID}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if marker not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue  # ended meanwhile, or a zombie
        found.append((int(entry), command))
    return found


def end_left_running(timeout=3.0):
    """Waits for the processes of this run to end, then kills those that did not; returns them.
    What is stopped at the scenario's end takes a moment to go, so only what outlives the wait counts."""
    deadline = time.monotonic() + timeout
    while True:
        left = left_running()
        if not left or time.monotonic() >= deadline:
            break
        time.sleep(0.1)
    for pid, _ in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    for point in mounted_in_roots():
        left.append((None, f"a file system mounted on {point}"))
        subprocess.run(["umount", "-l", point], capture_output=True, timeout=COMMAND_TIMEOUT)
    for root in ROOTS:
        shutil.rmtree(root, ignore_errors=True)
    return left


def mounted_in_roots():
    """Mount points inside this run's desktop folders, deepest first."""
    points = []
    with open("/proc/self/mountinfo", "rb") as f:
        for line in f:
            # The fifth field; octal escapes stand for spaces and the like.
            point = re.sub(rb"\\([0-7]{3})", lambda m: bytes([int(m.group(1), 8)]), line.split()[4]).decode()
            if any(point == root or point.startswith(root + "/") for root in ROOTS):
                points.append(point)
    return sorted(points, key=len, reverse=True)


@dataclass
class Geometry:
    x: int  # root coordinates of the window's top-left pixel (its client area for a managed window)
    y: int
    width: int
    height: int
    viewable: bool
    override_redirect: bool


@dataclass
class Image:
    width: int
    height: int
    rgb: bytes

    def crop(self, x, y, width, height):
        rows = []
        for yy in range(y, y + height):
            i = (yy * self.width + x) * 3
            rows.append(self.rgb[i : i + width * 3])
        return Image(width, height, b"".join(rows))

    def colours(self):
        """The distinct colours in the picture."""
        return {self.rgb[i : i + 3] for i in range(0, len(self.rgb), 3)}

    def commonest_colour(self):
        counts = {}
        for i in range(0, len(self.rgb), 3):
            pixel = self.rgb[i : i + 3]
            counts[pixel] = counts.get(pixel, 0) + 1
        return max(counts, key=counts.get)

    def shape(self):
        """The places of the pixels that differ from the picture's commonest colour: what is drawn,
        whatever the colours of it and of the background."""
        plain = self.commonest_colour()
        return frozenset((i // 3 % self.width, i // 3 // self.width) for i in range(0, len(self.rgb), 3)
                         if self.rgb[i : i + 3] != plain)

    def save_png(self, path):
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        stride = self.width * 3
        raw = b"".join(b"\0" + self.rgb[y * stride : (y + 1) * stride] for y in range(self.height))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))

    def differing_columns(self, other):
        """The x positions where this picture and another of the same size differ."""
        check((self.width, self.height) == (other.width, other.height), "pictures of different sizes")
        cols = set()
        for y in range(self.height):
            for x in range(self.width):
                i = (y * self.width + x) * 3
                if self.rgb[i : i + 3] != other.rgb[i : i + 3]:
                    cols.add(x)
        return cols


def _parse_ppm(data):
    # P6 header: magic, width, height, maxval, each separated by whitespace, then one whitespace.
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos : pos + 1].isspace():
            pos += 1
        if data[pos : pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        start = pos
        while not data[pos : pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    check(fields[0] == b"P6" and fields[3] == b"255", "unexpected screenshot format")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1 : pos + 1 + width * height * 3]
    check(len(pixels) == width * height * 3, "screenshot cut short")
    return Image(width, height, pixels)


_TREE_LINE = re.compile(
    r"^\s*(0x[0-9a-f]+) (?:\(has no name\)|\"(.*)\"): \((.*)\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)"
)


class Session:
    """A desktop used in a `with` block: _start() on entering, close() on leaving, and close() too
    when the start fails half way, so that nothing it began stays running."""

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False


class Desktop(Session):
    """Xvfb + openbox + trayer (unless told there is no tray) on a free display, and a sandboxed
    home for the program."""

    def __init__(self, name, out_dir, tray_host=True):
        self.name = name
        self.tray_host = tray_host
        self.out_dir = out_dir
        self.log_dir = os.path.join(out_dir, "logs", name)
        shutil.rmtree(self.log_dir, ignore_errors=True)
        os.makedirs(self.log_dir)
        self.screenshot_dir = os.path.join(out_dir, "screenshots")
        os.makedirs(self.screenshot_dir, exist_ok=True)
        self.procs = Processes(self.log_dir)
        self.root = tempfile.mkdtemp(prefix=f"listamo-{name}-")
        ROOTS.append(self.root)
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.home, ".config")
        self.runtime = os.path.join(self.root, "runtime")
        self.work = os.path.join(self.root, "work")
        for d in (self.home, self.config, self.work):
            os.makedirs(d)
        os.makedirs(self.runtime, mode=0o700)
        os.chmod(self.runtime, 0o700)
        self.display = None
        self.env = None
        self.screens = 1  # Xvfb's screens, 0 up

    # -- start and stop ------------------------------------------------------------------------

    @classmethod
    def without_tray(cls, name, out_dir):
        return cls(name, out_dir, tray_host=False)

    def _start(self):
        self._start_x()
        self._start_window_manager()
        if self.tray_host:
            self._start_tray_host()

    def close(self):
        self.procs.stop_all()
        shutil.rmtree(self.root, ignore_errors=True)

    def _base_env(self):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local", "state"),
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "TZ": os.environ.get("TZ", ""),
            "QT_QPA_PLATFORM": "xcb",
            "USER": os.environ.get("USER", "root"),
            RUN_MARKER: RUN_ID,
        }
        # No session bus: Qt then uses the XEmbed tray protocol that trayer speaks, and nothing
        # reaches the desktop of whoever runs the tests.
        return {k: v for k, v in env.items() if v != ""}

    def _start_x(self):
        env = self._base_env()
        for number in range(FIRST_DISPLAY, LAST_DISPLAY + 1):
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            read_end, write_end = os.pipe()
            try:
                proc = self.procs.spawn(
                    f"xvfb-{number}",
                    ["Xvfb", f":{number}", "-displayfd", str(write_end), "-nolisten", "tcp",
                     *(arg for n in range(self.screens) for arg in ("-screen", str(n), f"{SCREEN[0]}x{SCREEN[1]}x24")),
                     "-noreset"],
                    env, pass_fds=(write_end,))
                os.close(write_end)
                write_end = None
                # Xvfb writes the display number and a line feed once it accepts connections
                # (in two writes: the pipe must stay open until both are in, or the second one
                # kills it); it exits at once when another server holds the display.
                answer = b""
                deadline = time.monotonic() + 15
                while not answer.endswith(b"\n") and time.monotonic() < deadline:
                    ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
                    chunk = os.read(read_end, 32) if ready else b""
                    if not chunk:
                        break
                    answer += chunk
            finally:
                os.close(read_end)
                if write_end is not None:
                    os.close(write_end)
            if answer.strip() == str(number).encode():
                self.display = f":{number}"
                self.env = dict(env, DISPLAY=self.display)
                return
            Processes.stop(proc, grace=1.0)
        raise Failure(f"no free X display between :{FIRST_DISPLAY} and :{LAST_DISPLAY}")

    def _start_window_manager(self):
        self.procs.spawn("openbox", ["openbox", "--sm-disable"], self.env, cwd=self.home)
        wait_until(lambda: "window id" in self.xprop_root("_NET_SUPPORTING_WM_CHECK"), 15,
                   "openbox to manage the display")

    def _start_tray_host(self):
        trayer = self.procs.spawn(
            "trayer",
            ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
             "--height", "24", "--SetDockType", "true", "--SetPartialStrut", "true",
             "--transparent", "false", "--tint", "0xc0c0c0"],
            self.env, cwd=self.home)
        wait_until(lambda: self.search("--class", "^trayer$"), 15, "the tray host's window")
        return trayer

    def start_session_bus(self):
        """A private session bus for what runs on this desktop from now on; services it starts on
        demand inherit the desktop's environment, its private home included."""
        path = os.path.join(self.root, "bus")
        address = f"unix:path={path}"
        self.procs.spawn("dbus-daemon", ["dbus-daemon", "--session", "--nofork", f"--address={address}"],
                         self.env, cwd=self.home)
        wait_until(lambda: os.path.exists(path), 10, "the session bus")
        self.env = dict(self.env, DBUS_SESSION_BUS_ADDRESS=address)
        return address

    # -- the program ---------------------------------------------------------------------------

    def start_program(self, program, args=(), name="listamo", env=None):
        return self.procs.spawn(name, [program, *args], env or self.env, cwd=self.work, core=True)

    def program_processes(self, program):
        """Pids of the program running in this desktop (by executable and this runtime folder)."""
        real = os.path.realpath(program)
        marker = f"XDG_RUNTIME_DIR={self.runtime}".encode()
        pids = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                if os.path.realpath(f"/proc/{entry}/exe") != real:
                    continue
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if marker in f.read().split(b"\0"):
                        pids.append(int(entry))
            except OSError:
                continue
        return pids

    # -- X helpers -----------------------------------------------------------------------------

    def run(self, *argv, check_rc=True, stdin=None):
        result = subprocess.run(argv, env=self.env, capture_output=True, timeout=COMMAND_TIMEOUT,
                                input=stdin)
        if check_rc and result.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed: {result.stderr.decode(errors='replace').strip()}")
        return result.stdout

    def xdotool(self, *args):
        return self.run("xdotool", *args).decode()

    def search(self, *args):
        """Window ids from `xdotool search`; an empty list when none matches."""
        out = self.run("xdotool", "search", *args, check_rc=False).decode()
        return [int(w) for w in out.split()]

    def xprop_root(self, *props):
        return self.run("xprop", "-root", *props, check_rc=False).decode()

    def xprop(self, window, *props):
        return self.run("xprop", "-id", str(window), *props, check_rc=False).decode()

    def geometry(self, window):
        out = self.run("xwininfo", "-id", str(window), check_rc=False).decode()

        def field(label):
            m = re.search(rf"^\s*{label}:\s*(\S+)", out, re.M)
            return m.group(1) if m else None

        if field("Width") is None:
            return None  # the window is gone
        return Geometry(int(field("Absolute upper-left X")), int(field("Absolute upper-left Y")),
                        int(field("Width")), int(field("Height")), field("Map State") == "IsViewable",
                        field("Override Redirect State") == "yes")

    def frame_extents(self, window):
        """The window manager's frame around a window: left, right, top, bottom."""
        m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", self.xprop(window, "_NET_FRAME_EXTENTS"))
        return tuple(map(int, m.groups())) if m else (0, 0, 0, 0)

    def title_bar(self, window, from_right):
        """A point halfway down a window's title bar, `from_right` pixels left of its frame's right end."""
        g = self.geometry(window)
        _, right, top, _ = self.frame_extents(window)
        check(top >= 10, f"window {window} has no title bar")
        return g.x + g.width + right - from_right, g.y - top + top // 2

    def close_button(self, window):
        """Where openbox's default theme puts a window's close button: the right end of its title bar.

        Clicked rather than Alt+F4, whose key press openbox now and then lets through to the window
        while it moves the focus, so that nothing closes.
        """
        return self.title_bar(window, 11)

    def iconify_button(self, window):
        """Openbox's default theme puts iconify, maximise and close at the title bar's right end, 16 pixels apart."""
        return self.title_bar(window, 11 + 2 * 16)

    def click_title(self, window):
        """Brings a window forward as a person does: a click on the middle of its title bar."""
        self.click_at(*self.title_bar(window, self.geometry(window).width // 2))

    def window_picture(self, window, filename):
        """Saves a window with its frame, as a person sees it, beside the screenshots."""
        g = self.geometry(window)
        left, right, top, bottom = self.frame_extents(window)
        shot = self.capture()
        x, y = max(0, g.x - left), max(0, g.y - top)
        width = min(shot.width, g.x + g.width + right) - x
        height = min(shot.height, g.y + g.height + bottom) - y
        path = os.path.join(self.screenshot_dir, filename)
        shot.crop(x, y, width, height).save_png(path)
        return path

    def menu_picture(self, menu, icon_x, filename):
        """Saves an open menu with the top of the screen above it, where the icon it belongs to is."""
        shot = self.capture()
        left = max(0, min(menu.x, icon_x) - 16)
        right = min(shot.width, max(menu.x + menu.width, icon_x) + 16)
        bottom = min(shot.height, menu.y + menu.height + 16)
        path = os.path.join(self.screenshot_dir, filename)
        shot.crop(left, 0, right - left, bottom).save_png(path)
        return path

    def window_type(self, window):
        return self.xprop(window, "_NET_WM_WINDOW_TYPE")

    def net_wm_state(self, window):
        out = self.xprop(window, "_NET_WM_STATE")
        return set(re.findall(r"_NET_WM_STATE_\w+", out))

    def stacking(self):
        """The managed windows, bottom to top."""
        out = self.xprop_root("_NET_CLIENT_LIST_STACKING")
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]

    def title(self, window):
        out = self.xprop(window, "_NET_WM_NAME")
        m = re.search(r'= "(.*)"$', out.strip())
        return m.group(1) if m else None

    def tree(self, window):
        """Every window below `window`: (id, name, class text, width, height, abs x, abs y)."""
        out = self.run("xwininfo", "-tree", "-id", str(window), check_rc=False).decode()
        found = []
        for line in out.splitlines():
            m = _TREE_LINE.match(line)
            if m:
                wid, name, klass, w, h, _, _, ax, ay = m.groups()
                found.append((int(wid, 16), name, klass, int(w), int(h), int(ax), int(ay)))
        return found

    def root_children(self):
        out = self.run("xwininfo", "-root", "-children", check_rc=False).decode()
        return [(int(m.group(1), 16), m.group(3)) for m in map(_TREE_LINE.match, out.splitlines()) if m]

    def tray_icons(self):
        """The icons embedded in the tray host: windows inside trayer that belong to a program."""
        icons = []
        for host in self.search("--class", "^trayer$"):
            for wid, _, klass, w, h, ax, ay in self.tree(host):
                if klass and "trayer" not in klass.lower() and w >= 8 and h >= 8:
                    icons.append((wid, ax + w // 2, ay + h // 2))
        return icons

    def popups(self):
        """Visible override-redirect windows of programs: open menus and tooltips."""
        found = []
        for wid, klass in self.root_children():
            if not klass or "trayer" in klass.lower():
                continue
            g = self.geometry(wid)
            if g and g.viewable and g.override_redirect and g.width > 20 and g.height > 20:
                found.append((wid, g))
        return found

    # -- input ---------------------------------------------------------------------------------

    def click_at(self, x, y, button=1, repeat=1):
        # No --sync: it waits for a motion that never comes when the pointer is already there.
        # The server handles the move and the click in order anyway.
        args = ["mousemove", str(x), str(y), "click"]
        if repeat > 1:
            args += ["--repeat", str(repeat), "--delay", "120"]
        self.xdotool(*args, str(button))

    def click(self, window, x, y, button=1, repeat=1):
        """Clicks at (x, y) of a window's own area (client coordinates for a managed window)."""
        g = self.geometry(window)
        check(g is not None and g.viewable, f"window {window} is not on screen")
        self.click_at(g.x + x, g.y + y, button, repeat)

    def key(self, *keys):
        self.xdotool("key", "--delay", "60", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "25", text)

    def activate(self, window):
        self.xdotool("windowactivate", "--sync", str(window))

    def modifier_state(self):
        """The modifiers and locks the X server holds now (its key and button mask, Mod2 for Num Lock)."""
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        ulong, int_, uint = ctypes.c_ulong, ctypes.c_int, ctypes.c_uint
        x.XQueryPointer.argtypes = [ctypes.c_void_p, ulong, ctypes.POINTER(ulong), ctypes.POINTER(ulong),
                                    *[ctypes.POINTER(int_)] * 4, ctypes.POINTER(uint)]
        dpy = x.XOpenDisplay(self.display.encode())
        check(bool(dpy), f"cannot open {self.display}")
        try:
            root, child, mask = ulong(), ulong(), uint()
            places = [int_() for _ in range(4)]
            x.XQueryPointer(dpy, x.XDefaultRootWindow(dpy), ctypes.byref(root), ctypes.byref(child),
                            *map(ctypes.byref, places), ctypes.byref(mask))
            return mask.value
        finally:
            x.XCloseDisplay(dpy)

    def active_window(self):
        out = self.run("xdotool", "getactivewindow", check_rc=False).decode().strip()
        return int(out) if out.isdigit() else None

    # -- pictures ------------------------------------------------------------------------------

    def capture(self):
        return _parse_ppm(self.run("import", "-display", self.display, "-window", "root", "-depth", "8", "ppm:-"))

    def screenshot(self, filename):
        path = os.path.join(self.screenshot_dir, filename)
        self.run("import", "-display", self.display, "-window", "root", path)
        return path


class RootMessages(Session):
    """The client messages sent to a display's root window, as a window manager or a launcher
    hears them: a client of its own (Xlib through ctypes) that listens for substructure and
    property events there. messages() gives (type name, format, window, data): the five numbers of
    a 32-bit message, the bytes of an 8-bit one."""

    _CLIENT_MESSAGE = 33
    _SUBSTRUCTURE_NOTIFY = 1 << 19
    _PROPERTY_CHANGE = 1 << 22

    def __init__(self, display, names):
        self.display_name = display
        self.names = names
        self.found = []
        self.lock = threading.Lock()
        self.stop = threading.Event()
        self.thread = None
        self.x = None
        self.dpy = None

    def _start(self):
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x = x
        self.dpy = x.XOpenDisplay(self.display_name.encode())
        check(bool(self.dpy), f"cannot open {self.display_name} to listen on its root window")
        self.atoms = {x.XInternAtom(self.dpy, n.encode(), 0): n for n in self.names}
        x.XSelectInput(self.dpy, x.XDefaultRootWindow(self.dpy), self._SUBSTRUCTURE_NOTIFY | self._PROPERTY_CHANGE)
        x.XSync(self.dpy, 0)
        self.thread = threading.Thread(target=self._listen, daemon=True)
        self.thread.start()

    def _listen(self):
        # XEvent is a union of 24 longs; a client message's fields lie at fixed offsets (LP64).
        event = (ctypes.c_long * 24)()
        raw = ctypes.cast(event, ctypes.POINTER(ctypes.c_ubyte * ctypes.sizeof(event))).contents
        while not self.stop.is_set():
            if not self.x.XPending(self.dpy):
                time.sleep(0.01)
                continue
            self.x.XNextEvent(self.dpy, event)
            if ctypes.c_int.from_buffer(event, 0).value != self._CLIENT_MESSAGE:
                continue
            window, kind = event[4], event[5]
            fmt = ctypes.c_int.from_buffer(event, 48).value
            if kind not in self.atoms:
                continue
            data = [event[7 + i] & 0xFFFFFFFF for i in range(5)] if fmt == 32 else bytes(raw[56:76])
            with self.lock:
                self.found.append((self.atoms[kind], fmt, window, data))

    def messages(self):
        with self.lock:
            return list(self.found)

    def startup_texts(self):
        """The startup notification messages, each put together from its 20-byte pieces."""
        texts, open_ = [], {}
        for name, _, window, data in self.messages():
            if name == "_NET_STARTUP_INFO_BEGIN":
                open_[window] = b""
            if name in ("_NET_STARTUP_INFO_BEGIN", "_NET_STARTUP_INFO") and window in open_:
                open_[window] += data
                if b"\0" in open_[window]:
                    texts.append(open_.pop(window).split(b"\0")[0].decode(errors="replace"))
        return texts

    def close(self):
        self.stop.set()
        if self.thread:
            self.thread.join(timeout=2)
        if self.dpy:
            self.x.XCloseDisplay(self.dpy)
            self.dpy = None
