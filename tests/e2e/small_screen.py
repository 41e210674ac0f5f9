#!/usr/bin/python3
"""On a 1366x768 X screen at twice the size (Xft.dpi 192) with a top panel, the race window
lies inside the work area: the row with the bet, the odds and the score is on the screen or
can be scrolled to.

Usage:
    small_screen.py CANTERLY

A bare X server with the accessibility bus; the panel is its work area on the root window
(_NET_WORKAREA, as a window manager sets it for a 56 px panel), read by the game at start. The
race window, once a bet is placed, must lie inside that area, and every control in it must be
inside it or in a scroll area that is (AT-SPI extents, in device pixels, against X's geometry
of the window).

Exit status: 0 passed, 1 failed, 77 skipped because a tool it needs is not installed.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import player  # noqa: E402
from player import check, log, poll, press  # noqa: E402

WORK_AREA = (0, 56, 1366, 712)  # x, y, width, height below a 56 px panel


def inside(rect, area):
    x, y, width, height = rect
    ax, ay, aw, ah = area
    return ax <= x and ay <= y and x + width <= ax + aw and y + height <= ay + ah


def play(session, game):
    form, _stake, (horse1, _), _odds = player.betting_form_ready(game, "100")
    poll("'Horse 1 will win' to have the keyboard focus", lambda: game.has(horse1, "focused"),
         timeout=5)
    press("space")
    race = game.wait_window(player.RACE_WINDOW)
    window = player.mapped_window(player.RACE_WINDOW)
    rect = poll("the race window to have its size", lambda: player.window_geometry(window), timeout=5)
    log(f"  race window {rect[2]}x{rect[3]}+{rect[0]}+{rect[1]} in the work area "
        f"{WORK_AREA[2]}x{WORK_AREA[3]}+{WORK_AREA[0]}+{WORK_AREA[1]}")
    check(inside(rect, WORK_AREA), "the race window reaches out of the work area")
    for name in ("Your bet:", "Odds", "Your score"):
        label = game.find(race, "label", name)
        check(label is not None, f"no label '{name}' in the race window")
        scroller = label
        while scroller is not None and game.role(scroller) not in ("scroll pane", "frame"):
            scroller = scroller.parent
        shown = game.device_extents(scroller if game.role(scroller) == "scroll pane" else label)
        log(f"  '{name}': {'in a scroll area' if game.role(scroller) == 'scroll pane' else 'shown'}"
            f" at {shown}")
        check(inside(shown, WORK_AREA), f"'{name}' is off the screen and cannot be scrolled to")


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 64
    program = os.path.abspath(sys.argv[1])
    player.raise_on_signals()
    try:
        for tool, package in (("xdotool", "xdotool"), ("xrdb", "x11-xserver-utils"),
                              ("xprop", "x11-utils")):
            player.need(tool, package)
        with player.Session(x11=True, atspi=True, screen="1366x768x24") as session:
            session.apply()
            subprocess.run(["xrdb", "-merge"], input=b"Xft.dpi: 192\n", env=session.env,
                           check=True, timeout=15)
            subprocess.run(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set",
                            "_NET_WORKAREA", ", ".join(map(str, WORK_AREA))],
                           env=session.env, check=True, timeout=15)
            env = dict(session.env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
            process = session.launch("canterly", [program], env=env)
            try:
                play(session, player.Game(session, process))
            except player.Failure as failure:
                log(f"FAILED: {failure}")
                log(session.log_tails())
                return 1
        log("passed")
        return 0
    except player.MissingTool as missing:
        log(f"skipped: {missing}")
        return 77
    except (player.Failure, player.Stopped) as failure:
        log(f"FAILED: {failure}")
        return 1


if __name__ == "__main__":
    sys.exit(main())
