#!/usr/bin/python3
"""With no window manager a window is moved only as far as it must to lie on the screen.

Usage:
    bare_placement.py CANTERLY

On a bare 800x600 X server (no window manager, so no frame at all) the betting window and the
race window each stand either at their layout's own place, at the scale they were given, or,
on an axis where that place would leave them partly off the screen, flush with that edge of
the screen: never further in, as a frame that nobody draws would push them.

Exit status: 0 passed, 1 failed, 77 skipped because a tool it needs is not installed.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import player  # noqa: E402
from player import check, log, poll, press  # noqa: E402

SCREEN = (800, 600)
# Each window's place and client width in the layouts' twips.
LAYOUT = {player.BETTING_FORM: (1845, 1770, 4095), player.RACE_WINDOW: (1680, 600, 8010)}


def expect_placed(title):
    window = player.mapped_window(title)
    x, y, width, height = poll(f"the window '{title}' to have its size", lambda: player.window_geometry(window),
                               timeout=player.STEP_TIMEOUT)
    left, top, layout_width = LAYOUT[title]
    twips_per_pixel = layout_width / width
    wanted = (left / twips_per_pixel, top / twips_per_pixel)
    log(f"  {title}: {width}x{height}+{x}+{y}, its layout's place +{wanted[0]:.0f}+{wanted[1]:.0f}")
    for axis, at, size, want, room in (("x", x, width, wanted[0], SCREEN[0]),
                                       ("y", y, height, wanted[1], SCREEN[1])):
        check(0 <= at and at + size <= room, f"{title} is not inside the screen on {axis}")
        if want + size <= room:
            check(abs(at - want) <= 2, f"{title} stands at {axis} {at}, not at its place {want:.0f}"
                  " where it fits")
        else:
            check(at + size == room, f"{title} stands at {axis} {at}: moved further than the "
                  f"{want + size - room:.0f} px it must")


def play(game):
    form, _stake, (horse1, _), _odds = player.betting_form_ready(game, "100")
    expect_placed(player.BETTING_FORM)
    poll("'Horse 1 will win' to have the keyboard focus", lambda: game.has(horse1, "focused"),
         timeout=player.STEP_TIMEOUT)
    press("space")
    game.wait_window(player.RACE_WINDOW)
    expect_placed(player.RACE_WINDOW)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 64
    return player.run_game(os.path.abspath(sys.argv[1]), play,
                           screen=f"{SCREEN[0]}x{SCREEN[1]}x24")


if __name__ == "__main__":
    sys.exit(main())
