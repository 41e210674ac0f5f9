#!/usr/bin/python3
"""The keyboard focus is drawn from the first frame of a window, before any key is pressed.

Usage: focus_on_open.py CANTERLY OUTPUT_DIR

Photographs the betting window as soon as it has drawn its controls, at start and again after
a race and Play again (Ctrl+N), the race window as the race starts, and the About window opened
after the next race: the control that has the focus, the box "Horse 1 will win", the score box
or the button "Done", must show a focus frame (pixels of the highlight's blue hue, on the
control or in the band of the program's own frame just outside it), and a control beside it
(the box "Horse 2 will win", the horse 1 picture) none. The first frame counts because a window
is drawn before the desktop makes it active, and the busier the machine, the later that comes.
The pictures are kept in OUTPUT_DIR, with the logs of the private X server
(tests/support/player.py) and the program.

Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing).
"""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from player import Failure, log, photograph, poll, run_on_x, visible_window, xdotool  # noqa: E402

# Controls as the layout places them, in twips (left, top, width, height), and the width of the
# client area they are measured against; the windows have no frame under a bare X server.
BET_WIDTH = 4095
WIN1 = (720, 720, 1455, 255)
WIN2 = (720, 1200, 1455, 255)
RACE_CLIENT = (8010, 6060)  # under its menu bar
MONEY = (4680, 5760, 855, 285)
HORSE1 = (240, 840, 1695, 1935)
ABOUT_WIDTH = 5160
DONE = (3840, 2640, 975, 375)
BLUE = 25  # a focus frame's pixel is this much bluer than red
FRAME_PIXELS = 20  # at least this many of them make a focus frame
FRAME = 2  # pixels: the width of the band just outside a control where the frame runs
TEXT = 110  # a control's text is drawn with pixels this dark or darker


def pixels(picture, client, place, around=0):
    """The pixels of a control placed in twips in the client area, which is (width, height) in
    twips at the bottom of the picture, or just its width for one that fills the picture, and
    of a band `around` pixels wide round it."""
    width, height, rgb = picture
    client_width, client_height = client if isinstance(client, tuple) else (client, None)
    per_pixel = client_width / width
    below = height - round(client_height / per_pixel) if client_height else 0
    left, top, w, h = (round(v / per_pixel) for v in place)
    left, top, w, h = left - around, top + below - around, w + 2 * around, h + 2 * around
    for y in range(max(top, 0), min(top + h, height)):
        for x in range(max(left, 0), min(left + w, width)):
            yield rgb[3 * (y * width + x):3 * (y * width + x) + 3]


def blue_pixels(picture, client_width, place):
    return sum(1 for r, g, b in pixels(picture, client_width, place, FRAME) if b - r > BLUE)


def drawn(picture, client_width, place):
    return any(max(p) <= TEXT for p in pixels(picture, client_width, place))


def first_frame(title, client_width, control, path):
    """The window's picture as soon as the control's text is on it."""
    window = visible_window(title)

    def painted():
        picture = photograph(window, path)
        return picture if picture and drawn(picture, client_width, control) else None

    return window, poll(f"'{title}' to draw its controls", painted, timeout=10, interval=0.0)


def expect_focus_frame(name, picture, client_width, focused, unfocused=None):
    shown = blue_pixels(picture, client_width, focused)
    log(f"  {name}: {shown} focus-frame pixels on the focused control")
    if shown < FRAME_PIXELS:
        raise Failure(f"{name}: the focused control shows no focus frame ({shown} pixels)")
    if unfocused is not None:
        other = blue_pixels(picture, client_width, unfocused)
        if other >= FRAME_PIXELS:
            raise Failure(f"{name}: a control without the focus shows a frame ({other} pixels)")


def dismiss_result(race):
    """Return on the result's message box once it is up; the race window has the keyboard
    again after."""
    message = visible_window("Canterly", timeout=30)
    xdotool("windowfocus", message, check_status=False)
    keys("Return")
    poll("the message to close", lambda: not xdotool(
        "search", "--onlyvisible", "--name", "^Canterly$", check_status=False).split())
    xdotool("windowfocus", race, check_status=False)


def keys(*names):
    for name in names:
        log(f"  key {name}")
        xdotool("key", name)
        time.sleep(0.2)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 64
    program, out = os.path.abspath(sys.argv[1]), sys.argv[2]
    for tool in ("xdotool", "import", "convert", "identify"):
        if not shutil.which(tool):
            print(f"skipped: needs {tool} (Debian packages xdotool, imagemagick)")
            return 77
    os.makedirs(out, exist_ok=True)
    return run_on_x(program, lambda session, game: look(out), env={"QT_STYLE_OVERRIDE": "Fusion"},
                    logs=out)


def look(out):
    log("at start")
    _, picture = first_frame("Betting form", BET_WIDTH, WIN1, os.path.join(out, "start.png"))
    expect_focus_frame("betting window at start", picture, BET_WIDTH, WIN1, WIN2)

    log("a race, then Play again")
    keys("space")
    _, picture = first_frame("And there off!", RACE_CLIENT, MONEY, os.path.join(out, "race.png"))
    expect_focus_frame("race window", picture, RACE_CLIENT, MONEY, HORSE1)
    dismiss_result(visible_window("And there off!"))
    keys("ctrl+n")
    _, picture = first_frame("Betting form", BET_WIDTH, WIN1, os.path.join(out, "again.png"))
    expect_focus_frame("betting window after Play again", picture, BET_WIDTH, WIN1, WIN2)

    log("the About window, after a race (one still running could end before the keys)")
    keys("space")
    race = visible_window("And there off!")
    dismiss_result(race)
    keys("alt+i", "Right", "Return")
    _, picture = first_frame("Canterly v1.0", ABOUT_WIDTH, DONE, os.path.join(out, "about.png"))
    expect_focus_frame("About window", picture, ABOUT_WIDTH, DONE)


if __name__ == "__main__":
    sys.exit(main())
