#!/usr/bin/python3
"""On a 1366x768 X screen at twice the size (Xft.dpi 192) with a top panel, the race window
lies inside the work area: the row with the bet, the odds and the score is on the screen or
can be scrolled to. On sway, which tiles the windows (at output scale 2: 683x384 logical),
every control of the betting and the race window is inside its tile or can be scrolled to.

Usage:
    small_screen.py CANTERLY [sway SCALE [shared]]

A bare X server with the accessibility bus; the panel is its work area on the root window
(_NET_WORKAREA, as a window manager sets it for a 56 px panel), read by the game at start. The
race window, once a bet is placed, must lie inside that area, and every control in it must be
inside it or in a scroll area that is (AT-SPI extents, in device pixels, against X's geometry
of the window).

On sway (headless, the game on Wayland, the output 1366x768 at SCALE; shared: with another
game's window beside it on the workspace, which halves the tiles' width): AT-SPI tells a Wayland client's places relative to
its window, which are checked against the size of the window's tile in sway's tree.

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

WORK_AREA = (0, 56, 1366, 712)  # x, y, width, height below a 56 px panel


def inside(rect, area):
    x, y, width, height = rect
    ax, ay, aw, ah = area
    return ax <= x and ay <= y and x + width <= ax + aw and y + height <= ay + ah


def play(session, game):
    form, _stake, (horse1, _), _odds = player.betting_form_ready(game, "100")
    poll("'Horse 1 will win' to have the keyboard focus", lambda: game.has(horse1, "focused"),
         timeout=player.STEP_TIMEOUT)
    press("space")
    race = game.wait_window(player.RACE_WINDOW)
    window = player.mapped_window(player.RACE_WINDOW)
    rect = poll("the race window to have its size", lambda: player.window_geometry(window), timeout=player.STEP_TIMEOUT)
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


# What a player reads or works in a window; the parts of menus, scroll bars and the frame aside.
PLAYER_FACING = {"label", "text", player.PUSH_BUTTON, "check box", "menu bar", "icon", "image"}


def tile_size(swaysock, env, caption, pids=None):
    """The size of the part of the tile that shows the window of one of these processes (of
    any, without them), from sway's tree."""
    node = sway_window(swaysock, env, caption, pids)
    return (node["window_rect"]["width"], node["window_rect"]["height"]) if node else None


def scrolls(game, acc):
    """Whether the object is a scroll area that shows a scroll bar: Qt 6.4 tells a scroll area
    as a filler on Wayland, with its bars in fillers of their own beside the viewport."""
    if game.role(acc) == "scroll pane":
        return True
    for index in range(acc.childCount):
        child = acc.getChildAtIndex(index)
        if child is None:
            continue
        bars = [child] + [child.getChildAtIndex(i) for i in range(child.childCount)]
        if any(bar is not None and game.role(bar) == "scroll bar" and game.has(bar, "showing")
               for bar in bars):
            return True
    return False


def unreachable(game, window, size):
    """The controls of the window that lie outside the visible part of its tile and are not in a
    scroll area that lies inside it: (name, role, extents) each."""
    area = (0, 0) + size
    found = []
    for acc in game.walk(window):
        role = game.role(acc)
        if role not in PLAYER_FACING or acc.parent is not None and game.role(
                acc.parent) in ("menu bar", "popup menu", "menu"):
            continue
        scroller = acc.parent
        while scroller is not None and game.role(scroller) != "frame" and not scrolls(
                game, scroller):
            scroller = scroller.parent
        scrolled = scroller is not None and game.role(scroller) != "frame"
        shown = game.extents(scroller if scrolled else acc)
        log(f"    {role} {acc.name!r} at {game.extents(acc)}"
            f"{f', in a scroll area at {shown}' if scrolled else ''}")
        if not inside(shown, area):
            found.append((acc.name, role, shown))
    return found


def play_on_sway(session, program, scale, shared):
    # The compositor as the other desktop tests start it, with a scaled output.
    desktop = Desktop(session, "sway", session.logs, sway_output=f"mode 1366x768 scale {scale}")
    swaysock = poll("sway's IPC socket", lambda: next(
        iter(glob.glob(os.path.join(desktop.runtime, "sway-ipc.*.sock"))), None), timeout=15)
    env = dict(session.env, WAYLAND_DISPLAY=desktop.socket, QT_QPA_PLATFORM="wayland",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_SESSION_TYPE="wayland")
    env.pop("DISPLAY", None)
    if "ASAN_OPTIONS" in env:  # Qt 6.4's Wayland plugin leaves proxies allocated at exit
        env["ASAN_OPTIONS"] += ":detect_leaks=0"
    outputs = subprocess.run(["swaymsg", "-s", swaysock, "-t", "get_outputs", "-r"], env=env,
                             capture_output=True, text=True, check=True, timeout=15).stdout
    output = json.loads(outputs)[0]
    log(f"  sway's output {output['rect']['width']}x{output['rect']['height']} logical, "
        f"scale {output['scale']}")
    if shared:
        # Another window on the workspace first: sway gives each of the two half the width.
        other = session.launch("canterly-beside", [program], env=env)
        poll("the other window's tile", lambda: tile_size(swaysock, env, player.BETTING_FORM),
             timeout=20)
        check(other.poll() is None, "the other game ended at start")
    process = session.launch("canterly", [program], env=env)
    game = player.Game(session, process)
    failures = []

    def check_window(window, caption):
        size = poll(f"the tile of '{caption}'",
                    lambda: tile_size(swaysock, env, caption, {process.pid}), timeout=10)
        log(f"  '{caption}' shown in {size[0]}x{size[1]} of its tile")
        outside = unreachable(game, window, size)
        for name, role, shown in outside:
            failures.append(f"{role} {name!r} in '{caption}' at {shown} is outside its "
                            f"{size[0]}x{size[1]} tile and cannot be scrolled to")

    form, _stake, (horse1, _), odds = player.betting_form_ready(game, "100", keyboard=False)
    check_window(form, player.BETTING_FORM)
    log("  action on 'Horse 1 will win'")
    horse1.queryAction().doAction(0)
    race = game.wait_window(player.RACE_WINDOW)
    player.expect_race_shows_bet(game, race, 1, odds)
    player.result_message(game)
    check_window(race, player.RACE_WINDOW)
    check(not failures, "\n  ".join(failures))


def main():
    sway = sys.argv[2:4]
    if len(sys.argv) not in (2, 4, 5) or sway and (
            sway[0] != "sway" or sys.argv[4:] not in ([], ["shared"])):
        print(__doc__, file=sys.stderr)
        return 64
    program = os.path.abspath(sys.argv[1])
    player.raise_on_signals()
    try:
        if sway:
            for tool, package in (("sway", "sway"), ("swaymsg", "sway")):
                player.need(tool, package)
            with player.Session(atspi=True) as session:
                session.apply()
                return player.verdict(session, lambda: play_on_sway(
                    session, program, float(sway[1]), sys.argv[4:] == ["shared"]))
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
            return player.verdict(session, lambda: play(session, player.Game(session, process)))
    except player.MissingTool as missing:
        log(f"skipped: {missing}")
        return 77
    except (player.Failure, player.Stopped) as failure:
        log(f"FAILED: {failure}")
        return 1


if __name__ == "__main__":
    sys.exit(main())
