#!/usr/bin/python3
"""Prints the accessibility tree of one running program, one object a line.

Usage: atspi_snapshot.py PID

Reads the AT-SPI bus of the current session (DBUS_SESSION_BUS_ADDRESS) and prints every object
of the application whose process id is PID, depth first, as tab-separated columns:

    window  role  name  text  x  y  width  height  states

"window" is the title of the top-level window the object belongs to (for a top-level window,
its own title); "text" is what the object's text interface holds (line edits); x, y, width and
height are screen pixels; "states" is a comma-separated subset of showing, checked, active,
focused, enabled. Tabs, newlines and backslashes inside texts are written as \\t, \\n and \\\\.

Exit status: 0 printed, 3 no such application on the bus (yet), 2 the bus or the program did not
answer.
"""

import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

STATES = (
    ("showing", pyatspi.STATE_SHOWING),
    ("checked", pyatspi.STATE_CHECKED),
    ("active", pyatspi.STATE_ACTIVE),
    ("focused", pyatspi.STATE_FOCUSED),
    ("enabled", pyatspi.STATE_ENABLED),
)


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def text_of(accessible):
    try:
        text = accessible.queryText()
    except NotImplementedError:
        return ""
    return text.getText(0, -1)


def extents_of(accessible):
    try:
        component = accessible.queryComponent()
    except NotImplementedError:
        return (0, 0, 0, 0)
    box = component.getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


def print_tree(accessible, window, out):
    states = accessible.getState()
    row = [
        window,
        accessible.getRoleName(),
        accessible.name or "",
        text_of(accessible),
        *(str(value) for value in extents_of(accessible)),
        ",".join(label for label, state in STATES if states.contains(state)),
    ]
    out.append("\t".join(escape(column) for column in row))
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            print_tree(child, window, out)


def main():
    if len(sys.argv) != 2 or not sys.argv[1].isdigit():
        print(__doc__.strip(), file=sys.stderr)
        return 64
    pid = int(sys.argv[1])
    # A busy program must not stall the caller's polling for D-Bus's default 25 s.
    Atspi.set_timeout(3000, 10000)
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        application = None
        for index in range(desktop.childCount):
            candidate = desktop.getChildAtIndex(index)
            if candidate is not None and candidate.get_process_id() == pid:
                application = candidate
                break
        if application is None:
            print(f"no application with process id {pid} on the accessibility bus", file=sys.stderr)
            return 3
        out = []
        for index in range(application.childCount):
            window = application.getChildAtIndex(index)
            if window is not None:
                print_tree(window, window.name or "", out)
    except GLib.Error as error:
        print(f"the accessibility bus did not answer: {error}", file=sys.stderr)
        return 2
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
