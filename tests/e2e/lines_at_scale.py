#!/usr/bin/python3
"""The race window's and the About window's lines on a real X screen at a fractional scale.

Usage (inside tests/support/headless_session.py --x11, which CTest starts):
    lines_at_scale.py CANTERLY SCALE OUTPUT_DIR

Starts the program with QT_SCALE_FACTOR=SCALE, places a bet with Space, photographs the race
window as the race starts, opens Help > About from the keyboard and photographs the About
window (race.png and about.png in OUTPUT_DIR). In each picture it looks for the lines as a
player would see them: the race window must show three vertical lines (the finish line and the
two dividers of the bottom panel), the About window one horizontal line under its title; each
line is looked for where the layout puts it and must be drawn crisp: a solid run of dark pixels
round(SCALE) device pixels across (at least one), with the window's light background on both
sides, along its whole length.

Exit status: 0 passed, 1 failed.
"""

import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_play import Failure, log, poll, run, xdotool  # noqa: E402

DARK = 100  # a line's grey level is at most this
LIGHT = 180  # the background beside it at least this


def wait_for_window(title, timeout=20.0):
    """The X window id of the first visible window with this title that xdotool finds."""

    def first():
        found = xdotool("search", "--onlyvisible", "--name", f"^{re.escape(title)}$",
                        check_status=False).split()
        return found[0] if found else None

    return poll(f"the window '{title}' to appear", first, timeout=timeout, interval=0.1)


def keys(*names):
    for name in names:
        xdotool("key", name, check_status=False)
        time.sleep(0.3)


def photograph(window, path):
    """The window's pixels as grey levels: (width, height, bytes)."""
    if run("import", "-window", window, path).returncode != 0:
        raise Failure(f"could not photograph window {window}")
    size = run("identify", "-format", "%w %h", path).stdout.split()
    grey = subprocess.run(["convert", path, "-colorspace", "Gray", "-depth", "8", "gray:-"],
                          capture_output=True, timeout=30).stdout
    width, height = int(size[0]), int(size[1])
    if len(grey) != width * height:
        raise Failure(f"{path}: expected {width * height} grey pixels, got {len(grey)}")
    return width, height, grey


def check_line(name, picture, line, client, thickness):
    """Finds the line (x1, y1, x2, y2 in twips, in the client area) where the layout puts it and
    checks that it is `thickness` dark device pixels across, background on both sides, along its
    length. client = (width, height) of the client area in twips; the picture's client area is
    its bottom part (a menu bar may stand above it)."""
    width, height, grey = picture
    twips_per_pixel = client[0] / width  # in device pixels
    top = height - round(client[1] / twips_per_pixel)
    x1, y1, x2, y2 = (round(v / twips_per_pixel) for v in line)
    y1, y2 = y1 + top, y2 + top
    vertical = x1 == x2
    # Along the line, leaving out its ends, where other controls may touch it.
    along = range(y1 + 4, y2 - 4) if vertical else range(max(x1, 0) + 4, min(x2, width) - 4)
    across_at = x1 if vertical else y1

    def level(a, b):  # a across, b along
        x, y = (a, b) if vertical else (b, a)
        return grey[y * width + x]

    dark = [a for a in range(across_at - 4, across_at + 5)
            if 0 <= a < (width if vertical else height) and all(level(a, b) <= DARK for b in along)]
    where = f"{name}: the {'vertical' if vertical else 'horizontal'} line at {across_at}"
    if not dark:
        raise Failure(f"{where} is not drawn (or not whole) within 4 px of its place")
    if dark != list(range(dark[0], dark[0] + len(dark))) or len(dark) != thickness:
        raise Failure(f"{where} is {len(dark)} px across, not {thickness}: dark at {dark}")
    for beside in (dark[0] - 1, dark[-1] + 1):
        worst = min(level(beside, b) for b in along)
        if worst < LIGHT:
            raise Failure(f"{where} is not crisp: beside it a grey level of {worst}")
    log(f"  {where}: {thickness} px across at {dark[0]}, crisp along {len(along)} px")


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 64
    program, scale, out = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    for tool in ("xdotool", "import", "convert", "identify"):
        if not shutil.which(tool):
            log(f"FAILED: needs {tool} (Debian packages xdotool, imagemagick)")
            return 1
    os.makedirs(out, exist_ok=True)
    thickness = max(1, round(float(scale)))
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_SCALE_FACTOR=scale)
    with open(os.path.join(out, "lines-canterly.log"), "wb") as output:
        game = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL, stdout=output,
                                stderr=subprocess.STDOUT)
    try:
        wait_for_window("Betting form")
        time.sleep(0.5)  # the odds are drawn and the window has the keyboard
        keys("space")
        race = wait_for_window("And there off!")
        time.sleep(0.3)
        picture = photograph(race, os.path.join(out, "race.png"))
        for line in ((7200, 600, 7200, 5280), (1320, 5280, 1320, 6060), (2040, 5280, 2040, 6060)):
            check_line("race window", picture, line, (8010, 6060), thickness)
        xdotool("windowfocus", "--sync", race, check_status=False)
        keys("alt+i", "Right", "Return")
        about = wait_for_window("Canterly v1.0")
        time.sleep(0.3)
        picture = photograph(about, os.path.join(out, "about.png"))
        check_line("About window", picture, (0, 840, 5160, 840), (5160, 3150), thickness)
        log(f"passed: every line is {thickness} device pixel(s) across and crisp at {scale} x")
        return 0
    except Failure as failure:
        log(f"FAILED: {failure}")
        return 1
    finally:
        game.kill()
        game.wait()


if __name__ == "__main__":
    sys.exit(main())
