#!/usr/bin/python3
"""With no window manager a window lies on the screen, to the device pixel, moved only as far as
it must.

Usage:
    bare_placement.py CANTERLY [WIDTHxHEIGHT@SCALE]

On a bare X server (no window manager, so no frame at all) of WIDTHxHEIGHT device pixels (800x600
unless given), the game at QT_SCALE_FACTOR=SCALE (1 unless given): the betting window and the
race window each lie inside the screen, every device pixel of them as X places them. Unscaled,
each stands either at its layout's own place, at the scale it was given, or, on an axis where
that place would leave it partly off the screen, flush with that edge of the screen: never
further in, as a frame that nobody draws would push it. Scaled, where it was moved it ends
within two device pixels of the edge (Qt rounds a window's logical place and size to device
pixels each on its own, so a window may have to stop short of the edge by a pixel or two).

Exit status: 0 passed, 1 failed, 77 skipped because a tool it needs is not installed.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import player  # noqa: E402
from player import check, log, poll, press  # noqa: E402

SCREEN = [800, 600]
SCALE = ["1"]
# Each window's place and client width in the layouts' twips.
LAYOUT = {player.BETTING_FORM: (1845, 1770, 4095), player.RACE_WINDOW: (1680, 600, 8010)}


def expect_placed(title, twips_per_pixel=None):
    """Checks the window's place, and gives its twips a device pixel (from its width, which is
    its layout's unless it scrolls: the race window, in the desktop's font as the betting
    window, is given the betting window's)."""
    window = player.mapped_window(title)
    x, y, width, height = poll(f"the window '{title}' to have its size", lambda: player.window_geometry(window),
                               timeout=player.STEP_TIMEOUT)
    left, top, layout_width = LAYOUT[title]
    twips_per_pixel = twips_per_pixel or layout_width / width
    wanted = (left / twips_per_pixel, top / twips_per_pixel)
    # Qt rounds a window's logical place and size to device pixels each on its own: scaled, a
    # window moved to the edge may have to stop a device pixel or two short of it.
    short = 0 if float(SCALE[0]) == 1 else 2
    log(f"  {title}: {width}x{height}+{x}+{y}, its layout's place +{wanted[0]:.0f}+{wanted[1]:.0f}")
    axes = (("x", x, width, wanted[0], SCREEN[0]), ("y", y, height, wanted[1], SCREEN[1]))
    for axis, at, size, _want, room in axes:
        check(0 <= at and at + size <= room, f"{title} is not inside the screen on {axis}: "
              f"{at} to {at + size} of {room} device pixels")
    for axis, at, size, want, room in axes:
        if want + size <= room:
            check(abs(at - want) <= 2, f"{title} stands at {axis} {at}, not at its place {want:.0f}"
                  " where it fits")
        else:
            check(room - short <= at + size, f"{title} stands at {axis} {at}: moved further "
                  f"than the {want + size - room:.0f} px it must")
    return twips_per_pixel


def play(game):
    form, _stake, (horse1, _), _odds = player.betting_form_ready(game, "100")
    twips_per_pixel = expect_placed(player.BETTING_FORM)
    poll("'Horse 1 will win' to have the keyboard focus", lambda: game.has(horse1, "focused"),
         timeout=player.STEP_TIMEOUT)
    press("space")
    game.wait_window(player.RACE_WINDOW)
    expect_placed(player.RACE_WINDOW, twips_per_pixel)


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 64
    if len(sys.argv) == 3:
        size, SCALE[0] = sys.argv[2].split("@")
        SCREEN[:] = map(int, size.split("x"))
    log(f"a bare {SCREEN[0]}x{SCREEN[1]} X screen, the game at {SCALE[0]}")
    return player.run_game(os.path.abspath(sys.argv[1]), play,
                           env={"QT_SCALE_FACTOR": SCALE[0]},
                           screen=f"{SCREEN[0]}x{SCREEN[1]}x24")


if __name__ == "__main__":
    sys.exit(main())
