#!/usr/bin/python3
"""Acceptance scenarios: the real program on a private X desktop, driven as a person would.

    scenarios.py NAME --program PATH --out DIR

runs one scenario; its end is photographed to DIR/screenshots/NAME.png, and the logs of every
process it started are in DIR/logs/NAME/. The exit status is 0 when every check held.
"""

import argparse
import datetime
import os
import shutil
import signal
import sys
import time
import traceback

# Imported for their scenarios, which they register beside these.
import accessibility  # noqa: F401
import file_watch  # noqa: F401
import many_writers  # noqa: F401
import portal_key  # noqa: F401
import sessions
import sync_tool  # noqa: F401
import tray_hosts  # noqa: F401
import window_handling  # noqa: F401
from listamo import HEADER, LATER, Listamo, record, today
from xdesktop import SCENARIOS, Desktop, Failure, check, end_left_running, scenario, wait_until

SCENARIO_TIMEOUT = 110  # seconds; CTest's own limit is above this, so the clean-up always runs


@scenario
def first_run(app, desk):
    """No settings and no list: add an item, name it, describe it, tick it, close; all of it is saved."""
    check(not os.path.exists(app.settings_file), "the settings file exists before the first run")
    app.start()
    app.wait_tray_icon()
    window = app.wait_window()
    check(desk.title(window) == "Listamo", f"first caption is {desk.title(window)!r}")
    check("_NET_WM_STATE_SKIP_TASKBAR" in desk.net_wm_state(window),
          "the window has a taskbar entry although the tray icon shows")

    app.click_section(window, "Add")
    app.wait_rows(window, 1)
    app.click_row(window, 0, repeat=2)
    app.answer_text_box("Rewrite", "Buy milk")
    app.type_into_editor(window, "Two litres", "semi-skimmed")
    app.tick_row(window, 0)

    app.close_window(window)
    app.wait_hidden()
    app.wait_file(app.path("todo.txt"),
                  HEADER + record("Buy milk", today(), "Two litres\r\nsemi-skimmed", done=True))
    app.wait_load_path("todo.txt")

    app.click_tray()
    window = app.wait_window()
    app.wait_title(window, "To do: todo.txt")
    app.wait_rows(window, 1)


@scenario
def several_days(app, desk):
    """Today's items show; Later moves the selected one and the view follows it, so a second
    Later moves the same item again."""
    day = today()
    yesterday, tomorrow, later = (day + datetime.timedelta(days=n) for n in (-1, 1, 2))
    rows = [
        record("Water plants", yesterday, "", done=True),
        record("Call Anna", day, "about Sunday"),
        record("Dentist", tomorrow, "10:30\r\nbring the card"),
        record("Pay rent", day, ""),
        record("Book train", later, "window seat"),
    ]
    app.write_list(rows)
    app.start()
    window = app.wait_window()
    app.wait_title(window, "To do: todo.txt")
    app.wait_rows(window, 2)
    desk.window_picture(window, "todo.png")

    app.click_row(window, 1)  # "Pay rent", not the first row
    desk.click(window, *LATER)
    app.wait_rows(window, 2)  # tomorrow: "Dentist" and "Pay rent", still selected
    desk.click(window, *LATER)
    app.wait_rows(window, 2)  # the day after: "Book train" and "Pay rent" again

    app.close_window(window)
    app.wait_hidden()
    rows[3] = record("Pay rent", later, "")
    app.wait_file(app.path("todo.txt"), HEADER + b"".join(rows))

    app.click_tray()
    window = app.wait_window()
    app.wait_rows(window, 1)  # closing went back to today, with "Call Anna" left


@scenario
def second_start(app, desk):
    """A second start hands its command line to the running copy, shows its window and ends."""
    first = app.start()
    window = app.wait_window()
    app.close_window(window)
    app.wait_hidden()

    for args in (["shopping list.txt", "--", "extra"], []):
        began = time.monotonic()
        second = app.start(*args, name=f"second-start-{len(args)}")
        rc = app.wait_exit(second, timeout=5)
        took = time.monotonic() - began
        print(f"second start {args}: exit code {rc} after {took:.3f} s")
        check(rc == 0, f"the second start ({args}) ended with exit code {rc}")
        check(took < 1.0, f"the second start ({args}) took {took:.2f} s to end")
        window = app.wait_active()
        check(first.poll() is None, "the running copy ended")
        check(app.copies() == [first.pid], f"copies running: {app.copies()}, expected only {first.pid}")
        app.close_window(window)
        app.wait_hidden()

    # The running copy still answers its tray menu: About opens the About box.
    app.open_tray_menu()
    desk.key("a")
    about = app.wait_dialog("the About box", title="About Listamo...")
    time.sleep(0.3)  # let it paint
    desk.window_picture(about, "about.png")
    desk.key("Escape")
    app.wait_dialog_gone(about)


@scenario
def exit_saves(app, desk):
    """Exit from the tray menu with a change not yet saved, while another program has added an
    item to the list: the program merges both into the file and ends without asking."""
    app.write_list([record("Old item", today(), "kept")])
    proc = app.start()
    window = app.wait_window()
    app.wait_rows(window, 1)
    app.click_section(window, "Add")
    app.wait_rows(window, 2)
    app.type_into_editor(window, "Added before exit")
    app.write_list([record("Old item", today(), "kept"), record("Another program's item", today())])

    _, menu = app.open_tray_menu()
    time.sleep(0.3)  # let it paint
    # The menu with the tray icon above it, as the README shows it.
    desk.menu_picture(menu, app.wait_tray_icon()[1], "tray-menu.png")
    app.choose_exit(proc)
    app.wait_file(app.path("todo.txt"), HEADER + record("Old item", today(), "kept")
                  + record("<<new>>", today(), "Added before exit")
                  + record("Another program's item", today()), timeout=1)
    check(not os.path.exists(app.path("todo.txt.bak")), "a copy was kept aside of a version merged in")
    app.wait_load_path("todo.txt", timeout=1)
    wait_until(lambda: not desk.tray_icons(), 5, "the tray icon to go")


@scenario
def file_dialogs(app, desk):
    """Save to a new file and Load another through the file dialogs; the next start loads the last."""
    lists = os.path.join(desk.root, "lists")
    os.makedirs(lists)
    saved, other = os.path.join(lists, "saved.txt"), os.path.join(lists, "other.txt")
    first = record("First", today(), "from todo.txt")
    app.write_list([first])
    with open(other, "wb") as f:
        f.write(HEADER + record("From other", today(), "loaded"))

    app.start()
    window = app.wait_window()
    app.wait_rows(window, 1)

    app.click_section(window, "Save")
    app.answer_file_dialog("save", saved)
    app.wait_title(window, f"To do: {saved}")
    app.wait_file(saved, HEADER + first)

    app.click_section(window, "Load")
    app.answer_file_dialog("open", other)
    app.wait_title(window, f"To do: {other}")
    app.wait_rows(window, 2)

    app.close_window(window)
    app.wait_hidden()
    app.wait_file(other, HEADER + first + record("From other", today(), "loaded"))
    app.wait_load_path(other)
    window = app.exit_and_start_again()
    app.wait_title(window, f"To do: {other}")
    app.wait_rows(window, 2)


@scenario
def always_on_top(app, desk):
    """The window's own menu switches Always on Top: check mark and the window manager's state follow."""
    app.start()
    place = desk.geometry(app.wait_window())
    above = "_NET_WM_STATE_ABOVE"

    def in_top_band():
        # Changing the band may give the window a new X window; always look it up afresh.
        window = app.todo_window()
        return None if window is None else above in desk.net_wm_state(window)

    wait_until(in_top_band, 5, "the window to start in the top band")

    def open_menu():
        _, g = app.open_window_menu()
        time.sleep(0.2)  # let it paint
        return desk.capture().crop(g.x, g.y, g.width, g.height)

    def choose_always_on_top(expect_above):
        desk.key("t")
        wait_until(lambda: not desk.popups(), 5, "the menu to close")
        wait_until(lambda: in_top_band() is expect_above, 5,
                   f"_NET_WM_STATE_ABOVE {'set' if expect_above else 'cleared'}")
        now = desk.geometry(app.wait_window())
        check((now.x, now.y) == (place.x, place.y),
              f"the window moved from {place.x},{place.y} to {now.x},{now.y}")

    checked = open_menu()  # on top from the start, and ticked
    choose_always_on_top(False)  # the first use takes it out of the top band
    unchecked = open_menu()
    marked = unchecked.differing_columns(checked)
    check(marked, "the menu looks the same with Always on Top off")
    check(max(marked) < checked.width // 3, "the menu changed elsewhere than in its check column")
    choose_always_on_top(True)
    check(open_menu().differing_columns(checked) == set(), "the check mark did not come back")
    choose_always_on_top(False)
    check(open_menu().differing_columns(unchecked) == set(), "the check mark did not go")
    desk.key("Escape")
    wait_until(lambda: not desk.popups(), 5, "the menu to close")


@scenario(desktop=Desktop.without_tray)
def no_tray(app, desk):
    """A desktop without a tray: the window keeps its taskbar entry and a second start brings it back."""
    app.start()
    window = app.wait_window()
    check("_NET_WM_STATE_SKIP_TASKBAR" not in desk.net_wm_state(window),
          "the window left the taskbar although there is no tray")
    app.close_window(window)
    app.wait_hidden()
    second = app.start(name="second-start")
    check(app.wait_exit(second, timeout=5) == 0, "the second start did not end with exit code 0")
    window = app.wait_window()
    check("_NET_WM_STATE_SKIP_TASKBAR" not in desk.net_wm_state(window),
          "the window shown again has no taskbar entry")
    check(len(app.copies()) == 1, f"copies running: {app.copies()}")


@scenario
def invalid_date(app, desk):
    """A list with a bad date: an error box, the items before it kept, the original kept beside it."""
    good = [record("Alpha", today(), "first"), record("Beta", today(), "second")]
    original = app.write_list(good + [record("Broken", "13/45/99", "bad date"),
                                      record("Omega", today(), "after it")])
    app.start()
    box = app.wait_dialog("the error box", title="Listamo")
    desk.screenshot("invalid_date-error.png")
    desk.activate(box)
    desk.key("Return")
    app.wait_dialog_gone(box)
    window = app.wait_window()
    app.close_window(window)
    told = app.wait_dialog("the box that says where the original went")
    desk.screenshot("invalid_date-backup-note.png")
    desk.activate(told)
    desk.key("Return")
    app.wait_dialog_gone(told)
    app.wait_hidden()
    backup = app.path("todo.txt.bak")
    app.wait_file(backup, original)
    app.wait_file(app.path("todo.txt"), HEADER + b"".join(good))

    app.click_tray()
    window = app.wait_window()
    app.wait_title(window, "To do: todo.txt")
    app.wait_rows(window, 2)

    # The next closing saves as usual: no second copy and nothing more to say.
    app.close_window(window)
    app.wait_hidden()
    time.sleep(1.0)
    check(not app.dialogs(), "a box appeared at the second closing")
    check(not os.path.exists(backup + ".1"), "a second copy of the original was made")
    check(app.read(backup) == original, "the kept original changed")


class Timeout(Exception):
    pass


def _raise_timeout(signum, frame):
    raise Timeout("the scenario did not finish in its time")


def _raise_stop(signum, frame):
    raise Timeout(f"stopped by signal {signum}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("name", choices=sorted(SCENARIOS))
    parser.add_argument("--program", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    check(os.access(args.program, os.X_OK), f"{args.program} is not an executable")

    signal.signal(signal.SIGALRM, _raise_timeout)
    signal.signal(signal.SIGTERM, _raise_stop)
    signal.signal(signal.SIGINT, _raise_stop)
    failed = skipped = None
    chosen = SCENARIOS[args.name]
    signal.alarm(chosen.timeout or SCENARIO_TIMEOUT)
    with chosen.desktop(args.name, args.out) as desk:
        app = Listamo(desk, args.program)
        print(f"{args.name}: display {desk.display}, home {desk.home}", flush=True)
        try:
            chosen(app, desk)
        except sessions.Skipped as e:
            skipped = e
        except (Failure, Timeout, Exception) as e:  # noqa: B014 - report every kind alike
            failed = e
            traceback.print_exc()
        finally:
            try:
                print("screenshot:", desk.screenshot(f"{args.name}.png"))
            except Exception as e:
                print("no screenshot:", e)
            signal.alarm(0)
            # Stop the program(s) first, then see that nothing of theirs stayed behind.
            for name, proc in reversed(desk.procs.started):
                if name.startswith("listamo") or name.startswith("second"):
                    if failed is not None and proc.poll() is not None and not getattr(proc, "stopped_here", False):
                        # A copy that ended on its own: how, for whoever reads the failure.
                        rc = proc.returncode
                        how = f"signal {signal.Signals(-rc).name}" if rc < 0 else f"exit code {rc}"
                        print(f"{name} (pid {proc.pid}) had ended by itself: {how}")
                    desk.procs.stop(proc)
            left = app.copies()
            for pid in left:
                os.kill(pid, signal.SIGKILL)
            if left and failed is None:
                failed = Failure(f"copies of the program still running after the scenario: {left}")
            if failed is not None:
                # What the program left on disk, for whoever reads the failure.
                for folder in ("work", "home"):
                    shutil.copytree(os.path.join(desk.root, folder), os.path.join(desk.log_dir, folder),
                                    symlinks=True, dirs_exist_ok=True)
    # Everything the scenario started, directly or through what it started, has ended with it.
    left = end_left_running()
    if left:
        print("still running after the scenario (now ended):\n"
              + "\n".join(f"  {pid or '-'}: {command}" for pid, command in left))
        if failed is None:
            failed = Failure(f"{len(left)} process(es) or mount(s) left behind: " + "; ".join(c for _, c in left))
    if skipped is not None and failed is None:
        print(f"SKIPPED {args.name}: {skipped}")
        return sessions.SKIPPED
    if failed is not None:
        print(f"FAILED {args.name}: {failed}", file=sys.stderr)
        print(f"logs: {os.path.join(args.out, 'logs', args.name)}", file=sys.stderr)
        return 1
    print(f"PASSED {args.name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
