#!/usr/bin/python3
"""On a screen scaled up to 640x360 logical pixels, the race's result row is in view after a
race, and its text is drawn no smaller than unscaled.

Usage:
    score_in_view.py CANTERLY OUTPUT_DIR CASE

CASE is one of:
    xft192   a 1280x720 X screen at Xft.dpi 192 (unscaled: Xft.dpi 96)
    factor2  a 1366x768 X screen less a 56 px top panel (the root window's _NET_WORKAREA, as a
             window manager sets it) at QT_SCALE_FACTOR=2 (unscaled: no factor)
    sway2    sway, headless, its output 1280x720 at scale 2, the game on Wayland (unscaled:
             scale 1)

The game is played twice on the same screen, unscaled and scaled, each time in a private
session: a bet on horse 1 by the keyboard, the race run, its result dismissed. Then the row with
the bet, the odds, what happened and the score must lie inside the visible part of the window
(the part of it that every scroll area, the window and the screen or tile leave in view, from
AT-SPI's extents), the score box with the focus; and each of the row's captions and the score
must be drawn, in a screenshot, at least as many device pixels tall (its ink, from its top to
its bottom) scaled as unscaled. The pictures are OUTPUT_DIR/CASE-{unscaled,scaled}.png.

Exit status: 0 passed, 1 failed, 77 skipped because a tool it needs is not installed.
"""

import glob
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import player  # noqa: E402
from compositors import Desktop, sway_window  # noqa: E402
from player import check, log, poll, press  # noqa: E402

CASES = {
    "xft192": {"screen": (1280, 720), "unscaled": {"resources": "Xft.dpi: 96"},
               "scaled": {"resources": "Xft.dpi: 192"}},
    "factor2": {"screen": (1366, 768), "panel": 56, "unscaled": {},
                "scaled": {"env": {"QT_SCALE_FACTOR": "2"}}},
    "sway2": {"screen": (1280, 720), "sway": True, "unscaled": {"scale": 1},
              "scaled": {"scale": 2}},
}
CAPTIONS = ("Your bet:", "Odds", "What happened:", "Your score")
INK = 128  # a pixel of text is at most this grey
# Logical pixels left out at each side of the score box: its frame and the focus frame.
BOX_FRAME = 4


def inside(rect, area):
    x, y, width, height = rect
    ax, ay, aw, ah = area
    return ax <= x and ay <= y and x + width <= ax + aw and y + height <= ay + ah


def intersect(a, b):
    left, top = max(a[0], b[0]), max(a[1], b[1])
    right, bottom = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return left, top, max(0, right - left), max(0, bottom - top)


class Grey:
    """A screenshot's pixels as grey levels."""

    def __init__(self, path):
        size = player.run("identify", "-format", "%w %h", path).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.pixels = subprocess.run(["convert", path, "-colorspace", "Gray", "-depth", "8",
                                      "gray:-"], capture_output=True, timeout=30).stdout
        check(len(self.pixels) == self.width * self.height, f"{path}: not a whole picture")

    def ink_height(self, rect):
        """How many rows the text in the rectangle (device pixels) takes, top to bottom."""
        x, y, width, height = intersect(rect, (0, 0, self.width, self.height))
        rows = [row for row in range(y, y + height)
                if any(self.pixels[row * self.width + column] <= INK
                       for column in range(x, x + width))]
        return rows[-1] - rows[0] + 1 if rows else 0


def play_a_race(game):
    form, _stake, (horse1, _), _odds = player.betting_form_ready(game, "100")
    poll("'Horse 1 will win' to have the keyboard focus", lambda: game.has(horse1, "focused"),
         timeout=player.STEP_TIMEOUT)
    press("space")
    race = game.wait_window(player.RACE_WINDOW)
    message, _ = player.result_message(game)
    player.dismiss_result(game, message)
    score = game.find(race, "text", "Your score")
    poll("the score box to have the focus again", lambda: game.has(score, "focused"),
         timeout=player.STEP_TIMEOUT)
    poll("Play again to be available", lambda: game.has(
        game.find(race, "menu item", "Play again"), "enabled"), timeout=player.STEP_TIMEOUT)
    return race, score


def measure(game, race, score, picture, place, screen_area, scale, scaled):
    """The ink heights of the row's captions and the score, and, when scaled, what of the row is
    out of view under "out of view". place(acc) is an object's rectangle in the picture's device
    pixels."""
    heights = {"out of view": []}
    for name in CAPTIONS:
        label = game.find(race, "label", name)
        heights[name] = picture.ink_height(place(label))
    x, y, width, height = place(score)
    frame = round(BOX_FRAME * scale)
    heights["the score"] = picture.ink_height((x + frame, y + frame, width - 2 * frame,
                                               height - 2 * frame))
    if scaled:
        row = [game.find(race, "label", name) for name in CAPTIONS] + [score]
        for acc in row:
            shown = screen_area
            ancestor = acc.parent
            while ancestor is not None:
                shown = intersect(shown, place(ancestor))
                if game.role(ancestor) == "frame":
                    break
                ancestor = ancestor.parent
            log(f"  {game.role(acc)} {acc.name!r} at {place(acc)}, in view {shown}")
            if not inside(place(acc), shown):
                heights["out of view"].append(
                    f"{game.role(acc)} {acc.name!r} at {place(acc)} is not inside the visible "
                    f"part {shown} of the race window after a race")
    return heights


def run_on_x(program, case, out, scaled):
    settings = CASES[case]["scaled" if scaled else "unscaled"]
    width, height = CASES[case]["screen"]
    result = {}
    path = os.path.join(out, f"{case}-{'scaled' if scaled else 'unscaled'}.png")

    def play(game):
        race, score = play_a_race(game)
        player.screenshot(path)
        result.update(measure(game, race, score, Grey(path), game.device_extents,
                              (0, panel, width, height - panel), 2 if scaled else 1, scaled))

    panel = CASES[case].get("panel", 0)
    if panel:
        player.need("xprop", "x11-utils")

    def prepare(session):
        if "resources" in settings:
            player.load_x_resources(session, settings["resources"])
        if panel:
            subprocess.run(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set",
                            "_NET_WORKAREA", f"0, {panel}, {width}, {height - panel}"],
                           env=session.env, check=True, timeout=15)

    status = player.run_game(program, play, env=settings.get("env"), screen=f"{width}x{height}x24",
                             prepare=prepare, logs=out)
    return status, result


def run_on_sway(program, case, out, scaled):
    settings = CASES[case]["scaled" if scaled else "unscaled"]
    width, height = CASES[case]["screen"]
    scale = settings["scale"]
    path = os.path.join(out, f"{case}-{'scaled' if scaled else 'unscaled'}.png")
    result = {}
    with player.Session(atspi=True, logs=out) as session:
        session.apply()
        if True:
            desktop = Desktop(session, "sway", session.logs,
                              sway_output=f"mode {width}x{height} scale {scale}")
            swaysock = poll("sway's IPC socket", lambda: next(
                iter(glob.glob(os.path.join(desktop.runtime, "sway-ipc.*.sock"))), None),
                timeout=15)
            env = dict(session.env, WAYLAND_DISPLAY=desktop.socket, QT_QPA_PLATFORM="wayland",
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_SESSION_TYPE="wayland")
            env.pop("DISPLAY", None)
            if "ASAN_OPTIONS" in env:  # Qt 6.4's Wayland plugin leaves proxies allocated at exit
                env["ASAN_OPTIONS"] += ":detect_leaks=0"
            process = session.launch("canterly", [program], env=env)
            game = player.Game(session, process)

            def play():
                form, _stake, (horse1, _), _odds = player.betting_form_ready(game, "100",
                                                                            keyboard=False)
                horse1.queryAction().doAction(0)
                race = game.wait_window(player.RACE_WINDOW)
                message, _ = player.result_message(game)
                message_ok = game.find(message, player.PUSH_BUTTON, "OK")
                message_ok.queryAction().doAction(0)
                player.expect_message_closed(game)
                score = game.find(race, "text", "Your score")
                poll("the score box to have the focus again", lambda: game.has(score, "focused"),
                     timeout=player.STEP_TIMEOUT)
                poll("Play again to be available", lambda: game.has(
                    game.find(race, "menu item", "Play again"), "enabled"),
                    timeout=player.STEP_TIMEOUT)
                poll("the picture", lambda: subprocess.run(
                    ["grim", path], env=env, capture_output=True, timeout=30).returncode == 0,
                    timeout=10)
                log(f"  saved {path}")
                node = poll("the race window in sway's tree",
                            lambda: sway_window(swaysock, env, player.RACE_WINDOW, {process.pid}), timeout=10)
                left = node["rect"]["x"] + node["window_rect"]["x"]
                top = node["rect"]["y"] + node["window_rect"]["y"]
                tile = (left, top, node["window_rect"]["width"], node["window_rect"]["height"])
                log(f"  the race window's tile {tile} (logical)")

                def place(acc):
                    # AT-SPI tells a Wayland client's places relative to its window.
                    x, y, w, h = game.extents(acc)
                    return (round((left + x) * scale), round((top + y) * scale),
                            round(w * scale), round(h * scale))

                tile_device = tuple(round(v * scale) for v in tile)
                result.update(measure(game, race, score, Grey(path), place, tile_device, scale,
                                      scaled))

            return player.verdict(session, play), result


def run_once(program, out, case, scaled):
    """One game, unscaled or scaled, in its own session: pyatspi finds its bus once, when first
    imported, so each session is played by a process of its own. Prints the heights."""
    player.raise_on_signals()
    run = run_on_sway if CASES[case].get("sway") else run_on_x
    try:
        status, heights = run(program, case, out, scaled)
    except (player.Failure, player.Stopped) as failure:
        log(f"FAILED: {failure}")
        return 1
    if status == 0:
        print("HEIGHTS " + json.dumps(heights), flush=True)
    return status


def main():
    if len(sys.argv) == 6 and sys.argv[4] == "--once":
        return run_once(os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3],
                        sys.argv[5] == "scaled")
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        print(__doc__, file=sys.stderr)
        return 64
    program, out, case = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    os.makedirs(out, exist_ok=True)
    try:
        for tool, package in (("import", "imagemagick"), ("convert", "imagemagick"),
                              ("identify", "imagemagick")):
            player.need(tool, package)
        if CASES[case].get("sway"):
            for tool, package in (("sway", "sway"), ("swaymsg", "sway"), ("grim", "grim")):
                player.need(tool, package)
    except player.MissingTool as missing:
        log(f"skipped: {missing}")
        return player.SKIPPED
    heights = {}
    for scaled in (False, True):
        which = "scaled" if scaled else "unscaled"
        log(f"{case}, {which}:")
        once = subprocess.run([sys.executable, os.path.abspath(__file__), program, out, case,
                               "--once", which], stdout=subprocess.PIPE, text=True,
                              timeout=300)
        printed = [line for line in once.stdout.splitlines() if not line.startswith("HEIGHTS ")]
        print("\n".join(printed), flush=True)
        if once.returncode != 0:
            return once.returncode
        heights[scaled] = json.loads(next(line for line in once.stdout.splitlines()
                                          if line.startswith("HEIGHTS "))[len("HEIGHTS "):])
        log(f"  ink heights in device pixels: {heights[scaled]}")
    problems = heights[True].pop("out of view")
    heights[False].pop("out of view")
    problems += [f"{name} is {heights[True][name]} px tall scaled, {heights[False][name]} px "
                 "unscaled" for name in heights[False] if heights[True][name] < heights[False][name]]
    if not all(heights[False].values()):
        problems.append(f"some text was not found unscaled: {heights[False]}")
    if problems:
        log("FAILED:\n  " + "\n  ".join(problems))
        return 1
    log("passed: the result row in view after a race, its text no smaller scaled than unscaled")
    return 0


if __name__ == "__main__":
    sys.exit(main())
