#!/usr/bin/python3
"""The focus frame and the check boxes' squares stand out from what is around them, measured
from screenshots in each palette the desktop can ask for.

Usage:
    focus_contrast.py CANTERLY OUTPUT_DIR PALETTE

PALETTE is a row of PALETTES: the GNOME settings that ask for it, which the real settings
portal (xdg-desktop-portal with its GTK backend, started by D-Bus for the game's question)
reads from a key file of this test's own. In a private session (tests/support/player.py) the
betting window is photographed with the focus on the box "Horse 1 will win" and again on the
stake box. In each picture, by the places AT-SPI reports:
  * the focus frame, the solid band just outside the focused control, stands out from the
    window's background (and a text box's frame from the box's own background) by 3:1;
  * the squares of both horse boxes have a border that stands out from the window's background
    and from the square's inside by 3:1;
  * the stake box, without the focus, has an edge: the line of its frame that stands out most
    from the window's background; in the high-contrast palettes it and the squares' borders
    stand out by 4.5:1, as high contrast asks (in the others it is only reported), and so does
    the race window's score box after a race, photographed with and without the focus.
Contrast is WCAG's ratio of relative luminances. The pictures are kept in OUTPUT_DIR.

Exit status: 0 passed, 1 failed, 77 skipped because a tool it needs is missing.
"""

import collections
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import player  # noqa: E402
from player import check, log, poll  # noqa: E402

# palette: the GNOME settings (schema, key, value) that ask for it, and whether its window is dark
HIGH_CONTRAST = ("org.gnome.desktop.a11y.interface", "high-contrast", "true")
PALETTES = {
    "light": ([("org.gnome.desktop.interface", "color-scheme", "prefer-light")], False),
    "dark": ([("org.gnome.desktop.interface", "color-scheme", "prefer-dark")], True),
    "high_contrast_light": ([("org.gnome.desktop.interface", "color-scheme", "prefer-light"),
                             HIGH_CONTRAST], False),
    "high_contrast_dark": ([("org.gnome.desktop.interface", "color-scheme", "prefer-dark"),
                            HIGH_CONTRAST], True),
}
# The window's grey level that shows the palette in use: the high-contrast ones are white and
# black, the others a shade off them.
def palette_in_use(name, level):
    if name.startswith("high_contrast"):
        return level < 5 if PALETTES[name][1] else level > 250
    return level < 100 if PALETTES[name][1] else 180 < level < 250
LEAST = 3.0  # the contrast a focus indicator and a control's border need
LEAST_EDGE_HIGH = 4.5  # a text box's and a check box's edge in a high-contrast palette
SOLID = 0.9  # this share of the frame's band is of its one colour
FRAME = 2  # pixels: the frame's width, at a scale of 1
SEARCH = 12  # pixels: the frame is this near the control's reported place


def luminance(rgb):
    def linear(channel):
        c = channel / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(first, second):
    a, b = sorted((luminance(first), luminance(second)))
    return (b + 0.05) / (a + 0.05)


class Picture:
    """A window's pixels, addressed in screen coordinates."""

    def __init__(self, game, window, path):
        player.screenshot(path, player.mapped_window(window.name))
        self.left, self.top, self.width, self.height = game.extents(window)
        rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                             timeout=30).stdout
        check(len(rgb) == 3 * self.width * self.height,
              f"{path}: {len(rgb)} bytes for a window of {self.width}x{self.height}")
        self.rgb = rgb

    def at(self, x, y):
        x, y = x - self.left, y - self.top
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def colours(self, points):
        return collections.Counter(c for c in (self.at(x, y) for x, y in points) if c)

    def background(self):
        """The window's own colour: the one most of its pixels have."""
        return self.colours((x, y) for y in range(self.top, self.top + self.height, 2)
                            for x in range(self.left, self.left + self.width, 2)).most_common(1)[0][0]


def band(x, y, w, h, start, end):
    """The points from start to end - 1 pixels outside the rectangle (negative: inside)."""
    for d in range(start, end):
        for px in range(x - d, x + w + d):
            yield px, y - d - 1
            yield px, y + h + d
        for py in range(y - d, y + h + d):
            yield x - d - 1, py
            yield x + w + d, py


def measure_frame(game, picture, control, name, inner=False):
    """The focus frame around the control: its colour against the window's and, for a text
    box, the box's own background. Returns the smallest ratio."""
    x, y, w, h = game.extents(control)
    background = picture.background()

    def reach(start, step):
        """How far out from the control's edge the first pixel that is not background is."""
        for distance in range(1, SEARCH + 1):
            point = (start[0] + step[0] * distance, start[1] + step[1] * distance)
            colour = picture.at(*point)
            check(colour is not None, f"{name}: no focus frame before the window's edge")
            if colour != background:
                return distance
        raise player.Failure(f"{name}: nothing but background {SEARCH} px out from "
                             f"{control.name!r} at {(x, y, w, h)}")

    # The frame goes round the control's widget, which may be larger than its clickable
    # place that AT-SPI reports: it is found out from the middle of each edge.
    left = reach((x, y + h // 2), (-1, 0))
    top = reach((x + w // 2, y), (0, -1))
    right = reach((x + w - 1, y + h // 2), (1, 0))
    bottom = reach((x + w // 2, y + h - 1), (0, 1))
    found = picture.colours(band(x - left + 1, y - top + 1, w + left + right - 2,
                                 h + top + bottom - 2, 0, FRAME))
    colour, count = found.most_common(1)[0]
    check(count >= SOLID * sum(found.values()),
          f"{name}: no solid focus frame around {control.name!r}: {found.most_common(4)}")
    backgrounds = {"the window": background}
    if inner:
        backgrounds["the box"] = picture.colours(band(x, y, w, h, -h // 2, -3)).most_common(1)[0][0]
    ratios = {what: contrast(colour, bg) for what, bg in backgrounds.items()}
    text = ", ".join(f"{r:.2f}:1 against {what} {backgrounds[what]}" for what, r in ratios.items())
    log(f"  {name}: focus frame {colour}, {text}")
    return min(ratios.values()), f"{name}: the focus frame {colour} is at {text}"


def measure_square(game, picture, box, name):
    """A check box's square, at the box's left end: the border is the colour around its
    inside that stands out most from the window's background."""
    x, y, w, h = game.extents(box)
    background = picture.background()
    region = [(px, py) for py in range(y, y + h) for px in range(x, x + min(w, h))]
    found = picture.colours(region)
    # The square's middle; in a high-contrast palette the inside is the window's own colour.
    side = min(w, h)
    inside = picture.at(x + side // 2, y + h // 2)
    lines = [(c, n) for c, n in found.items() if c not in (background, inside) and n >= h]
    check(lines, f"{name}: no border around the square of {box.name!r}: {found.most_common(5)}")
    border = max(lines, key=lambda item: min(contrast(item[0], background),
                                             contrast(item[0], inside)))[0]
    ratios = (contrast(border, background), contrast(border, inside))
    text = (f"{ratios[0]:.2f}:1 against the window {background}, {ratios[1]:.2f}:1 against "
            f"its inside {inside}")
    log(f"  {name}: {box.name!r} square border {border}, {text}")
    return min(ratios), f"{name}: the square of {box.name!r} has its border {border} at {text}"


def measure_edge(game, picture, control, name):
    """A text box's edge: of the colours on the lines just inside its place, the one that
    stands out most from the window's background and runs along at least a side's length."""
    x, y, w, h = game.extents(control)
    background = picture.background()
    found = picture.colours(band(x, y, w, h, -3, 0))
    lines = [c for c, n in found.items() if n >= min(w, h)]
    edge = max(lines, key=lambda colour: contrast(colour, background), default=background)
    ratio = contrast(edge, background)
    text = f"{ratio:.2f}:1 against the window {background}"
    log(f"  {name}: {control.name!r} edge {edge}, {text}")
    return ratio, f"{name}: the edge of {control.name!r} is {edge} at {text}"


def play(game, out, name):
    form, stake, boxes, _ = player.betting_form_ready(game)

    def palette_shown():
        picture = Picture(game, form, os.path.join(out, "horse-box.png"))
        level = sum(picture.background()) / 3
        return picture if palette_in_use(name, level) else None

    picture = poll(f"the betting window to show the {name} palette", palette_shown, timeout=10,
                   interval=0.2)
    poll("the box 'Horse 1 will win' to have the focus", lambda: game.has(boxes[0], "focused"),
         timeout=player.STEP_TIMEOUT)
    picture = Picture(game, form, os.path.join(out, "horse-box.png"))
    results = [measure_frame(game, picture, boxes[0], "horse box")]
    edges = [measure_square(game, picture, box, "betting window") for box in boxes]
    edges.append(measure_edge(game, picture, stake, "betting window"))
    if name.startswith("high_contrast"):
        failed = [why for ratio, why in edges if ratio < LEAST_EDGE_HIGH]
        check(not failed, f"below {LEAST_EDGE_HIGH}:1 in high contrast: " + "; ".join(failed))
    results += edges[:-1]  # the squares; a text box's edge is asked for in high contrast only
    player.tab_to(game, form, stake)

    def frame_moved():
        x, y, _, _ = game.extents(stake)
        picture = Picture(game, form, os.path.join(out, "stake-box.png"))
        return picture if picture.at(x - 1, y + 2) != picture.background() else None

    picture = poll("the frame around the stake box", frame_moved, timeout=player.STEP_TIMEOUT, interval=0.2)
    results.append(measure_frame(game, picture, stake, "stake box", inner=True))
    failed = [why for ratio, why in results if ratio < LEAST]
    check(not failed, f"below {LEAST}:1: " + "; ".join(failed))
    if name.startswith("high_contrast"):
        score_box_edges(game, out)


def score_box_edges(game, out):
    """The race window's score box after a race, with the focus and after a Tab away."""
    race = player.play_race(game, how="action").window
    score = game.find(race, "text", "Your score")
    player.expect_active(game, race)
    edges = [measure_edge(game, Picture(game, race, os.path.join(out, "score-box.png")), score,
                          "race window")]
    player.press("Tab")
    poll("the score box to lose the focus", lambda: not game.has(score, "focused"),
         timeout=player.STEP_TIMEOUT)
    edges.append(measure_edge(game, Picture(game, race, os.path.join(out, "score-box-tab.png")),
                              score, "race window, the focus elsewhere"))
    failed = [why for ratio, why in edges if ratio < LEAST_EDGE_HIGH]
    check(not failed, f"below {LEAST_EDGE_HIGH}:1 in high contrast: " + "; ".join(failed))


def desktop_of(out):
    """GNOME's settings in a key file of this test's own, for the game and the portal."""
    return {"XDG_CONFIG_HOME": os.path.join(out, "config"), "GSETTINGS_BACKEND": "keyfile",
            "XDG_CURRENT_DESKTOP": "GNOME"}


def prepare(session, desktop, settings):
    """Writes the settings, and has D-Bus start the portal with the same key file."""
    os.makedirs(os.path.join(desktop["XDG_CONFIG_HOME"], "glib-2.0", "settings"), exist_ok=True)
    env = dict(session.env, **desktop)
    for schema, key, value in settings:
        log(f"  gsettings: {schema} {key} {value}")
        done = subprocess.run(["gsettings", "set", schema, key, value], env=env,
                              capture_output=True, text=True, timeout=15)
        check(done.returncode == 0, f"gsettings set failed: {done.stderr.strip()}")
    done = subprocess.run(["dbus-update-activation-environment",
                           *(f"{k}={v}" for k, v in desktop.items())], env=env,
                          capture_output=True, text=True, timeout=15)
    check(done.returncode == 0, f"dbus-update-activation-environment: {done.stderr.strip()}")


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in PALETTES:
        print(__doc__, file=sys.stderr)
        return 64
    program, out, name = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    for tool, package in (("convert", "imagemagick"), ("gsettings", "libglib2.0-bin"),
                          ("dbus-update-activation-environment", "dbus-bin"),
                          ("/usr/libexec/xdg-desktop-portal", "xdg-desktop-portal"),
                          ("/usr/libexec/xdg-desktop-portal-gtk", "xdg-desktop-portal-gtk")):
        if not (os.access(tool, os.X_OK) or shutil.which(tool)):
            log(f"skipped: needs {tool} (Debian package {package})")
            return player.SKIPPED
    settings, _ = PALETTES[name]
    os.makedirs(out, exist_ok=True)
    desktop = desktop_of(out)
    return player.run_game(program, lambda game: play(game, out, name), env=desktop,
                           prepare=lambda session: prepare(session, desktop, settings), logs=out)


if __name__ == "__main__":
    sys.exit(main())
