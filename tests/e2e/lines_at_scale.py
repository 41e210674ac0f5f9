#!/usr/bin/python3
"""The race window's and the About window's lines on a real X screen at a fractional scale.

Usage:
    lines_at_scale.py CANTERLY SCALE OUTPUT_DIR

Starts the program with QT_SCALE_FACTOR=SCALE in a private session (tests/support/player.py),
places a bet with Space, photographs the race window as the race starts, opens Help > About
from the keyboard and photographs the About window (race.png and about.png in OUTPUT_DIR). In
each picture it looks for the lines as a player would see them, away from the horse pictures
and the framed controls (buttons, text boxes):
the race window must show three vertical lines, the finish line (under its caption "Finish
Line:", from there down to the bottom panel) and the two dividers of the bottom panel (one on
each side of "Odds", from the panel's top to the window's bottom); the About window one
horizontal line across its whole width, between its title and its text. Each must be drawn
crisp: a solid run of dark pixels round(SCALE) device pixels across (at least one), with the
window's light background on both sides, along its whole length.

Exit status: 0 passed, 1 failed, 77 skipped because a tool it needs is missing.
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import player  # noqa: E402
from player import check, log  # noqa: E402

DARK = 100  # a line's grey level is at most this
LIGHT = 180  # the background beside it at least this
SHORTEST = 40  # device pixels: a run of dark pixels this long is a line, not a letter
# Controls whose own frames or pictures may hold long dark runs; the lines are looked for
# around them.
FRAMED = {player.PUSH_BUTTON, "text", "check box"}


def framed_controls(game, window, picture):
    """Where the framed controls are, with the two pixels around them that rounding their
    logical place to device pixels may leave out."""
    places = [picture.place(acc) for acc in game.walk(window)
              if game.role(acc) in FRAMED and game.has(acc, "showing")]
    return [(left - 2, top - 2, right + 2, bottom + 2) for left, top, right, bottom in places]


class Picture:
    """A window's pixels as grey levels, and the window's place on the screen."""

    def __init__(self, game, window, path):
        player.screenshot(path, player.mapped_window(window.name))
        size = player.run("identify", "-format", "%w %h", path).stdout.split()
        self.grey = subprocess.run(["convert", path, "-colorspace", "Gray", "-depth", "8",
                                    "gray:-"], capture_output=True, timeout=30).stdout
        self.width, self.height = int(size[0]), int(size[1])
        check(len(self.grey) == self.width * self.height,
              f"{path}: expected {self.width * self.height} grey pixels, got {len(self.grey)}")
        self.game = game
        self.left, self.top, _, _ = game.device_extents(window)

    def place(self, acc):
        """The object's (left, top, right, bottom) in the picture."""
        x, y, w, h = self.game.device_extents(acc)
        return x - self.left, y - self.top, x - self.left + w, y - self.top + h

    def level(self, x, y):
        return self.grey[y * self.width + x]

    def lines(self, vertical, masks=()):
        """Every line: (across, start, end, thickness) for each run of dark pixels at least
        SHORTEST long, outside the masks, with the neighbouring runs alongside it merged in."""
        across_size, along_size = (self.width, self.height) if vertical else (self.height,
                                                                            self.width)

        def dark(a, b):
            x, y = (a, b) if vertical else (b, a)
            if any(l <= x < r and t <= y < bt for l, t, r, bt in masks):
                return False
            return self.level(x, y) <= DARK

        runs = []
        for a in range(across_size):
            b = 0
            while b < along_size:
                if dark(a, b):
                    start = b
                    while b < along_size and dark(a, b):
                        b += 1
                    if b - start >= SHORTEST:
                        runs.append((a, start, b - 1))
                b += 1
        lines = []
        for a, start, end in runs:
            if lines and lines[-1][0] + lines[-1][3] == a and abs(lines[-1][1] - start) <= 2:
                across, first, last, thickness = lines[-1]
                lines[-1] = (across, min(first, start), max(last, end), thickness + 1)
            else:
                lines.append((a, start, end, 1))
        return lines


def check_crisp(name, picture, line, vertical, thickness):
    across, start, end, found = line
    where = f"{name}: the {'vertical' if vertical else 'horizontal'} line at {across}"
    check(found == thickness, f"{where} is {found} px across, not {thickness}")

    def level(a, b):
        return picture.level(*((a, b) if vertical else (b, a)))

    along = range(start + 2, end - 1)
    for a in range(across, across + thickness):
        worst = max(level(a, b) for b in along)
        check(worst <= DARK, f"{where} is not solid: a grey level of {worst} in it")
    for beside in (across - 1, across + thickness):
        worst = min(level(beside, b) for b in along)
        check(worst >= LIGHT, f"{where} is not crisp: beside it a grey level of {worst}")
    log(f"  {where}: {thickness} px across, crisp along {end - start + 1} px")


def check_race_window(game, race, out, thickness):
    horses = [game.find(race, "image", f"Horse {n}") for n in (1, 2)]
    before = [game.device_extents(horse) for horse in horses]
    picture = Picture(game, race, os.path.join(out, "race.png"))
    # The horses run while the picture is taken: each is left out from where it was before
    # to where it is after.
    masks = []
    for (x, y, w, h), horse in zip(before, horses):
        left, top, right, bottom = picture.place(horse)
        masks.append((min(x - picture.left, left), top, right, bottom))
    lines = picture.lines(True, masks + framed_controls(game, race, picture))
    check(len(lines) == 3, f"race window: {len(lines)} vertical lines, expected 3: {lines}")

    def label(caption):
        return picture.place(game.find(race, "label", caption))

    finish, your_bet, odds, happened = (label(c) for c in ("Finish Line:", "Your bet:", "Odds",
                                                           "What happened:"))
    first, second, last = sorted(lines)
    check(finish[0] <= last[0] <= finish[2],
          f"the finish line at {last[0]} is not under its caption, {finish[0]}-{finish[2]}")
    check(finish[3] <= last[1] <= finish[3] + (finish[3] - finish[1]) and
          abs(last[2] + 1 - your_bet[1]) <= 2,
          f"the finish line runs {last[1]}-{last[2]}, not from under its caption to the panel "
          f"at {your_bet[1]}")
    check(your_bet[2] <= first[0] < odds[0] and odds[2] <= second[0] < happened[0],
          f"the panel's dividers at {first[0]} and {second[0]} are not on each side of 'Odds'")
    for divider in (first, second):
        check(abs(divider[1] - your_bet[1]) <= 2 and divider[2] >= picture.height - 2,
              f"a divider runs {divider[1]}-{divider[2]}, not from the panel's top at "
              f"{your_bet[1]} to the window's bottom")
    for line in lines:
        check_crisp("race window", picture, line, True, thickness)


def check_about_window(game, about, out, thickness):
    picture = Picture(game, about, os.path.join(out, "about.png"))
    lines = picture.lines(False, framed_controls(game, about, picture))
    check(len(lines) == 1, f"About window: {len(lines)} horizontal lines, expected 1: {lines}")
    title = picture.place(game.find(about, "label", "Canterly v1.0"))
    text = picture.place(game.find(about, "label", "This program was made by Orvandel.  "
                                                   "I hope you enjoy my program."))
    line = lines[0]
    check(title[3] <= line[0] < text[1],
          f"the line at {line[0]} is not between the title (to {title[3]}) and the text "
          f"(from {text[1]})")
    check(line[1] <= 1 and line[2] >= picture.width - 2,
          f"the line runs {line[1]}-{line[2]}, not across the window's {picture.width} px")
    check_crisp("About window", picture, line, False, thickness)


def play(game, scale, out):
    thickness = max(1, round(float(scale)))
    form, _, (horse1, _), _ = player.betting_form_ready(game)
    player.place_bet(game, form, horse1)
    race = game.wait_window(player.RACE_WINDOW)
    check_race_window(game, race, out, thickness)
    # The About window is opened after the result: a race may end while the menu is on its way,
    # and the result's message would then stand in its place.
    message, _ = player.result_message(game)
    player.dismiss_result(game, message)
    player.choose(game, race, "Help", "About")
    about = game.wait_window(player.ABOUT)
    check_about_window(game, about, out, thickness)
    log(f"every line is {thickness} device pixel(s) across and crisp at {scale} x")


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 64
    program, scale, out = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    for tool in ("import", "convert", "identify"):
        if not shutil.which(tool):
            log(f"skipped: needs {tool} (Debian package imagemagick)")
            return player.SKIPPED
    os.makedirs(out, exist_ok=True)
    return player.run_game(program, lambda game: play(game, scale, out), logs=out,
                           env={"QT_SCALE_FACTOR": scale}, screen="1920x1200x24")


if __name__ == "__main__":
    sys.exit(main())
