"""Scenarios of the to-do window in a person's hands: the list's gestures, the focus around modal
boxes, a real drag of a row, the window's band and its place on a scaled screen, and the window
driven by its keys alone.

scenarios.py runs them like its own.
"""

import datetime
import time

from listamo import EDITOR, HEADER, LATER, record, row_centre, today
from xdesktop import check, scenario, wait_until

NUM_LOCK = 1 << 4  # Mod2 in the X server's modifier mask, where Num Lock is on a standard keymap


def _below_the_rows(rows):
    return row_centre(rows + 2)


def _in_list_order(*records):
    return HEADER + b"".join(records)


@scenario
def list_gestures(app, desk):
    """Space at start moves nothing; a right click, a click below the rows and Ctrl+click leave A
    selected and current, so typing and Later act on A alone."""
    day = today()
    rows = [record("A", day, "a"), record("B", day, "b"), record("C", day, "c")]
    app.write_list(rows)
    app.start()
    window = app.wait_window()
    app.wait_rows(window, 3)
    wait_until(lambda: desk.active_window() == window, 5, "the to-do window to take the focus")

    # The focus starts in the editor: Space is a space in A's description, not a press of Sooner.
    desk.key("space")
    time.sleep(0.3)
    app.wait_rows(window, 3)

    desk.click(window, *row_centre(1), button=3)  # right click on B
    desk.click(window, *_below_the_rows(3))  # the white space below the rows
    desk.xdotool("keydown", "ctrl")
    try:
        desk.click(window, *row_centre(0))  # Ctrl+click on A, the selected row
    finally:
        desk.xdotool("keyup", "ctrl")
    desk.window_picture(window, "list_gestures-selection.png")

    desk.click(window, *EDITOR)
    desk.key("ctrl+End")
    desk.type("+typed")
    desk.click(window, *LATER)
    app.wait_rows(window, 1)  # the view follows A to tomorrow

    app.close_window(window)
    app.wait_hidden()
    tomorrow = day + datetime.timedelta(days=1)
    app.wait_file(app.path("todo.txt"), _in_list_order(record("A", tomorrow, " a+typed"), rows[1], rows[2]))


@scenario
def focus_returns(app, desk):
    """In the stay-on-top band, after Rename, Search and About the window has the focus back:
    the keys typed next reach it."""
    app.write_list([record("A", today(), "a")])
    app.start()
    window = app.wait_window()
    app.wait_rows(window, 1)
    wait_until(lambda: "_NET_WM_STATE_ABOVE" in desk.net_wm_state(window), 5, "the window in the top band")

    def back_to_the_window(after):
        wait_until(lambda: desk.active_window() == window, 5, f"the to-do window to be active after {after}")

    app.click_row(window, 0, repeat=2)
    app.answer_text_box("Rewrite", "Renamed")
    back_to_the_window("Rewrite")
    desk.key("space")  # the list has the focus again: Space ticks the selected row's box

    desk.click(window, *EDITOR)
    app.click_section(window, "Search")  # the toolbar takes no focus: the editor keeps it
    app.answer_text_box("Search", "nothing like it")
    not_found = app.wait_dialog("the box that says nothing was found", title="Listamo")
    desk.key("Return")
    app.wait_dialog_gone(not_found)
    back_to_the_window("Search")
    desk.type("2")  # the editor shows A afresh after each command, with the cursor at its start

    app.click_section(window, "About")
    about = app.wait_dialog("the About box", title="About Listamo...")
    desk.key("Escape")
    app.wait_dialog_gone(about)
    back_to_the_window("About")
    desk.type("3")
    desk.window_picture(window, "focus_returns-window.png")

    app.close_window(window)
    app.wait_hidden()
    app.wait_file(app.path("todo.txt"), _in_list_order(record("Renamed", today(), "32a", done=True)))


@scenario
def focus_stays_in_the_outer_box(app, desk):
    """With the Load dialog open over the window, the About box from the tray menu opens over the
    window too; once it closes, the Load dialog, still open, has the focus back and stays in front
    of the window it blocks."""
    app.write_list([record("A", today(), "a")])
    app.start()
    window = app.wait_window()
    app.wait_rows(window, 1)
    app.click_section(window, "Load")
    load = app.wait_dialog("the Load dialog")
    wait_until(lambda: desk.active_window() == load, 5, "the Load dialog to take the focus")

    app.open_tray_menu()
    desk.key("a")
    about = app.wait_dialog("the About box", title="About Listamo...")
    wait_until(lambda: desk.active_window() == about, 5, "the About box to take the focus")
    g = desk.geometry(about)
    desk.click(about, g.width - 45, g.height - 18)  # its OK button
    app.wait_dialog_gone(about)
    time.sleep(0.5)  # the window manager has handed the focus on
    check(desk.active_window() == load,
          f"the focus went to {desk.active_window()} ({desk.title(desk.active_window() or 0)!r}), "
          f"not to the Load dialog {load}")
    order = desk.stacking()
    check(order.index(load) > order.index(window), "the to-do window covers the Load dialog")
    desk.window_picture(load, "focus_stays_in_the_outer_box.png")
    g = desk.geometry(load)
    desk.click(load, g.width - 52, g.height - 24)  # its Cancel button
    app.wait_dialog_gone(load)


@scenario
def real_drag(app, desk):
    """A row dragged with the mouse to the end of the list keeps that order, in the file and
    after the program starts again."""
    day = today()
    a, b, c = record("A", day, "a"), record("B", day, "b"), record("C", day, "c")
    app.write_list([a, b, c])
    app.start()
    window = app.wait_window()
    app.wait_rows(window, 3)

    g = desk.geometry(window)
    x, y = row_centre(0)
    _, target_y = row_centre(3)  # below the last row
    desk.xdotool("mousemove", str(g.x + x), str(g.y + y), "mousedown", "1")
    try:
        for step in range(1, 11):  # a person's drag: many small moves
            desk.xdotool("mousemove", str(g.x + x), str(g.y + y + (target_y - y) * step // 10))
            time.sleep(0.05)
        time.sleep(0.3)
    finally:
        desk.xdotool("mouseup", "1")
    time.sleep(0.5)
    desk.window_picture(window, "real_drag-dropped.png")

    app.close_window(window)
    app.wait_hidden()
    app.wait_file(app.path("todo.txt"), _in_list_order(b, c, a))

    window = app.exit_and_start_again()
    app.wait_rows(window, 3)
    desk.window_picture(window, "real_drag-restarted.png")
    app.close_window(window)
    app.wait_hidden()
    app.wait_file(app.path("todo.txt"), _in_list_order(b, c, a))


@scenario
def on_top_keeps_off_taskbar(app, desk):
    """Switching Always on Top off, on and off keeps the window off the taskbar while the tray
    icon shows."""
    app.start()
    app.wait_tray_icon()
    window = app.wait_window()
    skip = "_NET_WM_STATE_SKIP_TASKBAR"
    wait_until(lambda: skip in desk.net_wm_state(window), 5, "the window to leave the taskbar")

    def state():
        now = app.todo_window()  # looked up afresh, in case the window is made anew
        return desk.net_wm_state(now) if now else set()

    for above in (False, True, False):
        app.open_window_menu()
        desk.key("t")
        wait_until(lambda: not desk.popups(), 5, "the menu to close")
        wait_until(lambda: ("_NET_WM_STATE_ABOVE" in state()) == above, 5,
                   f"_NET_WM_STATE_ABOVE {'set' if above else 'cleared'}")
        time.sleep(0.3)
        check(skip in state(), f"{skip} dropped (Always on Top now {above})")
        check(app.todo_window() == window, "the window was made anew")


@scenario
def scale_two(app, desk):
    """At QT_SCALE_FACTOR=2 on a 1024 by 768 screen the window opens wholly on the screen."""
    desk.env["QT_SCALE_FACTOR"] = "2"
    app.write_list([record("Scaled", today(), "twice the pixels")])
    app.start()
    window = app.wait_window()
    time.sleep(0.5)  # let the window manager frame it
    g = desk.geometry(window)
    left, right, top, bottom = desk.frame_extents(window)
    shot = desk.capture()
    frame = (g.x - left, g.y - top, g.x + g.width + right, g.y + g.height + bottom)
    print(f"frame {frame} on a screen of {shot.width}x{shot.height}")
    check(frame[0] >= 0 and frame[1] >= 0 and frame[2] <= shot.width and frame[3] <= shot.height,
          f"the window's frame {frame} is not wholly on the {shot.width}x{shot.height} screen")
    desk.window_picture(window, "scale_two-window.png")


@scenario
def keyboard_only(app, desk):
    """Every command by its key, as a person without a mouse works: add and rename items, describe
    one, move it up, tick it, delete another, switch Always on Top off and on through the window's menu,
    leave the editor, search, open About and save under a new name; the file holds what the keys did."""
    day = today()
    yesterday = day - datetime.timedelta(days=1)
    app.write_list([record("A", day, "a")])
    app.start()
    window = app.wait_window()
    app.wait_rows(window, 1)

    def back_to_the_window(after):
        wait_until(lambda: desk.active_window() == window, 5, f"the to-do window to be active after {after}")

    back_to_the_window("the start")
    # The focus starts in the editor.
    desk.key("ctrl+n")
    app.wait_rows(window, 2)
    desk.key("F2")
    app.answer_text_box("Rewrite", "Buy milk")
    back_to_the_window("Rewrite")
    desk.key("ctrl+a")
    desk.type("Two litres")

    # Out of the editor on to the list, the first control (the editor is the last).
    desk.key("ctrl+Tab")
    desk.key("ctrl+Up")  # "Buy milk" above "A", still selected
    desk.key("space")  # ticks it
    desk.key("Down", "Delete")  # selects "A" and deletes it
    app.wait_rows(window, 1)
    desk.key("ctrl+n")
    app.wait_rows(window, 2)
    desk.key("F2")
    app.answer_text_box("Rewrite", "Call Bob")
    back_to_the_window("the second Rewrite")
    desk.window_picture(window, "keyboard_only-list.png")

    # The window's menu from the list, by either key: Always on Top off (the window starts in the
    # top band), then on.
    def in_top_band():
        now = app.todo_window()
        return now is not None and "_NET_WM_STATE_ABOVE" in desk.net_wm_state(now)

    wait_until(in_top_band, 5, "the window to start in the top band")
    for key, choose, above in (("Menu", "Return", False), ("shift+F10", "t", True)):
        desk.key(key)
        app.wait_popup(f"the window's menu after {key}")
        desk.key(choose)  # the menu starts on Always on Top, whose own key is T
        wait_until(lambda: not desk.popups(), 5, "the menu to close")
        wait_until(lambda: in_top_band() is above, 5,
                   f"_NET_WM_STATE_ABOVE {'set' if above else 'cleared'} after {key}")
    back_to_the_window("the window's menu")

    # From the list on past the date, Sooner and Later to the editor, where Enter is a line break;
    # Ctrl+Shift+Tab leaves it back for Later, Shift+Tab for Sooner, whose Space moves "Call Bob"
    # a day back.
    desk.key("Tab", "Tab", "Tab", "Tab", "ctrl+End", "Return")
    desk.type("soon")
    desk.key("ctrl+shift+Tab", "shift+Tab", "space")
    app.wait_rows(window, 1)

    desk.key("ctrl+f")
    app.answer_text_box("Search", "bob")
    back_to_the_window("Search")
    app.wait_rows(window, 1)  # yesterday's list, with "Call Bob" alone

    desk.key("F1")
    about = app.wait_dialog("the About box", title="About Listamo...")
    desk.key("Escape")
    app.wait_dialog_gone(about)
    back_to_the_window("About")

    saved = app.path("by keys.txt")
    desk.key("ctrl+s")
    app.answer_file_dialog("save", saved)
    app.wait_file(saved, HEADER + record("Buy milk", day, "Two litres", done=True)
                  + record("Call Bob", yesterday, "<<extra>\r\nsoon"))
    app.wait_title(window, f"To do: {saved}")


@scenario
def keyboard_way_back(app, desk):
    """Without a mouse: Shift+Tab from the date field goes back to the list (whose Space then ticks
    A); the window, closed, comes back with the keyboard by the desktop-wide key (Ctrl+Alt+Shift+L,
    an X key grab here), with Num Lock on and with it off; Exit from the window's own menu ends the
    program, saved as the tray's Exit saves."""
    day = today()
    app.write_list([record("A", day, "a")])
    proc = app.start()
    window = app.wait_active()
    app.wait_rows(window, 1)
    desk.key("ctrl+shift+Tab", "shift+Tab", "shift+Tab")  # the editor back to Later, Sooner, the date
    desk.key("shift+Tab", "space")  # on to the list, where Space ticks A
    app.close_window(window)
    app.wait_hidden()

    # With Num Lock on, a key press carries its state as one more modifier: the key works alike.
    desk.key("Num_Lock")
    check(desk.modifier_state() & NUM_LOCK, "Num Lock did not come on")
    desk.key("ctrl+alt+shift+l")
    window = app.wait_active()
    desk.key("Num_Lock")
    check(not desk.modifier_state() & NUM_LOCK, "Num Lock did not go off")
    app.close_window(window)
    app.wait_hidden()

    desk.key("ctrl+alt+shift+l")
    window = app.wait_active()
    app.wait_rows(window, 1)
    desk.key("ctrl+Tab")  # the editor, the last control, on to the list, the first
    desk.key("shift+F10")
    app.wait_popup("the window's menu")
    desk.window_picture(window, "keyboard_way_back-window.png")
    app.choose_exit(proc)
    app.wait_file(app.path("todo.txt"), HEADER + record("A", day, "a", done=True))
