"""Scenarios about the list file changing under the running program: another program (a text
editor, a sync tool) rewrites it, and the window follows. scenarios.py runs these beside its own.
"""

import os

from listamo import HEADER, record, today
from xdesktop import check, scenario


@scenario
def list_rewritten_elsewhere(app, desk):
    """The window is open with no change of its own; another program rewrites the list file in place,
    then replaces it by a rename: each time the window shows the new items. Closing writes exactly the
    last of them, keeping no copy aside."""
    day = today()
    app.write_list([record("Call Anna", day, "about Sunday")])
    app.start()
    window = app.wait_window()
    app.wait_title(window, "To do: todo.txt")
    app.wait_rows(window, 1)

    app.write_list([record("Call Anna", day, "about Sunday"), record("Pay rent", day), record("Buy milk", day)])
    app.wait_rows(window, 3)

    theirs = HEADER + record("Pay rent", day, "by Friday") + record("Book train", day, "window seat")
    part = app.path("todo.txt.part")
    with open(part, "wb") as f:
        f.write(theirs)
    os.replace(part, app.path("todo.txt"))
    app.wait_rows(window, 2)
    desk.window_picture(window, "list_rewritten_elsewhere_window.png")

    app.close_window(window)
    app.wait_hidden()
    app.wait_file(app.path("todo.txt"), theirs)
    check(not os.path.exists(app.path("todo.txt.bak")), "a copy was kept although the list held no change")
