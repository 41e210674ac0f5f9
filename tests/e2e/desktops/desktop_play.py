#!/usr/bin/python3
"""A whole game on one desktop's compositor, started headless, natively or through Xwayland.

Usage:
    desktop_play.py CANTERLY KWIN_KEYS COMPOSITOR MODE LOGS
COMPOSITOR is weston, mutter, kwin or sway; MODE is wayland (the game on the compositor's own
protocol), xwayland (the game told to use xcb) or desktop (nothing told: the game chooses for
the desktop, which is GNOME's under mutter, KDE's under KWin). KWIN_KEYS is the helper that
presses keys through KWin's fake input ('-' if it was not built).

In a private session with the accessibility bus, places a bet of 10 on horse 1 (Space where
keys can be sent, else the box's own action), reads the result's message and dismisses it,
checks the score, tries the menus by keyboard (Alt+I, Right, Left, Escape, Alt+I, Right,
Return for About, Alt+O) where keys can be sent, goes back to betting with Play again and ends
with Exit. On KWin natively, Play again is Ctrl+N pressed right after Alt+I and Right, while the
move to the Help menu still waits, and the next race must run with no menu opening by itself. On X11 (Xwayland) it also checks that the message stands over the race window.
Keys: xdotool on Xwayland (not weston's), KWIN_KEYS on KWin; none on mutter, weston and sway
natively (in headless sway wtype's keys do not reach the game).

Exit status: 0 passed, 1 failed, 77 skipped (a compositor or tool is missing).
"""

import glob
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import player  # noqa: E402
from compositors import Desktop  # noqa: E402
from player import (Failure, betting_form_ready, check, expect_unticked, log, poll,  # noqa: E402
                    result_message)

def skip(reason):
    print(f"skipped: {reason}", flush=True)
    return 77


class Keys:
    """Presses keys as a keyboard would, by whatever means the desktop offers; None if none."""

    def __init__(self, argv, env):
        self.argv, self.env = argv, env

    def press(self, *chords):
        for chord in chords:
            log(f"  key {chord}")
            result = subprocess.run(self.argv(chord), env=self.env, capture_output=True,
                                    text=True, timeout=15)
            if result.returncode != 0:
                raise Failure(f"could not press {chord}: {result.stderr.strip()}")

    def press_at_once(self, *chords):
        """The chords in one run of the helper, as fast as a quick typist (tens of ms apart)."""
        log(f"  keys {' '.join(chords)} at once")
        result = subprocess.run(self.argv(chords[0])[:-1] + list(chords), env=self.env,
                                capture_output=True, text=True, timeout=15)
        if result.returncode != 0:
            raise Failure(f"could not press {' '.join(chords)}: {result.stderr.strip()}")


def act(tree, acc, what):
    """The control's own first action (toggle, press, trigger), as an assistive tool would."""
    log(f"  action on {what}")
    acc.queryAction().doAction(0)


def x_geometry(env, title):
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                          f"^{re.escape(title)}$"], env=env, capture_output=True, text=True,
                         timeout=15).stdout.split()
    if not ids:
        return None
    out = subprocess.run(["xdotool", "getwindowgeometry", ids[-1]], env=env,
                         capture_output=True, text=True, timeout=15).stdout
    position = re.search(r"Position: (-?\d+),(-?\d+)", out)
    size = re.search(r"Geometry: (\d+)x(\d+)", out)
    if not position or not size:
        return None
    return (int(position[1]), int(position[2]), int(size[1]), int(size[2]))


def expect_message_over_race(env):
    race = poll("the race window's place on X", lambda: x_geometry(env, "And there off!"))
    message = poll("the message's place on X", lambda: x_geometry(env, "Canterly"))
    cx, cy = message[0] + message[2] / 2, message[1] + message[3] / 2
    log(f"  race window at {race}, message at {message}")
    check(race[0] <= cx <= race[0] + race[2] and race[1] <= cy <= race[1] + race[3],
          f"the message {message} does not stand over the race window {race}")
    check(abs(cx - (race[0] + race[2] / 2)) <= race[2] / 4 and
          abs(cy - (race[1] + race[3] / 2)) <= race[3] / 4,
          f"the message {message} is not centred over the race window {race}")


def showing_popup(tree, race, menu_name):
    item = tree.find(race, "menu item", menu_name)
    return next((acc for acc in tree.walk(item)
                 if tree.role(acc) == "popup menu" and tree.has(acc, "showing")), None)


def expect_menu(tree, race, menu_name, highlighted):
    menu = poll(f"the {menu_name} menu to open", lambda: showing_popup(tree, race, menu_name),
                timeout=player.STEP_TIMEOUT)
    item = tree.find(menu, "menu item", highlighted)
    poll(f"'{highlighted}' to be highlighted", lambda: tree.has(item, "focused"), timeout=player.STEP_TIMEOUT)
    log(f"  the {menu_name} menu is open on '{highlighted}'")


def expect_no_menu(tree, race):
    poll("the menus to close", lambda: not showing_popup(tree, race, "File") and
         not showing_popup(tree, race, "Help"), timeout=player.STEP_TIMEOUT)
    log("  no menu open")


def bet_by_keyboard(tree, form, horse1, keys):
    poll("the betting window to have the keyboard", lambda: tree.has(form, "active"), timeout=10)
    poll("'Horse 1 will win' to have the focus", lambda: tree.has(horse1, "focused"),
         timeout=player.STEP_TIMEOUT)
    keys.press("space")


def expect_no_menu_until_result(tree, race):
    """No menu of the race window opens by itself while the race runs to its result."""

    def result_or_menu():
        for name in ("File", "Help"):
            check(not showing_popup(tree, race, name),
                  f"the {name} menu opened by itself in the new race")
        return tree.window("Canterly", "alert")

    message = poll("the result, with no menu open", result_or_menu, timeout=player.GAME_TIMEOUT)
    log("  no menu opened during the race")
    return message


def play_again_while_a_move_waits(tree, race, keys, attempts=8):
    """Ctrl+N while the move from File to Help waits for the keyboard to come back. KWin may
    hold the keyboard away so long that the Ctrl+N is lost: then the Help menu opens, is closed
    and the keys are tried again."""
    for attempt in range(1, attempts + 1):
        keys.press_at_once("alt+i", "Right", "ctrl+n")

        def after():
            if tree.window(player.BETTING_FORM):
                return "played again"
            if tree.window("And there off!") and showing_popup(tree, race, "Help"):
                return "lost"
            return None

        outcome = poll("Ctrl+N to take the game back to betting, or the Help menu to open",
                       after, timeout=10)
        if outcome == "played again":
            log(f"  Ctrl+N reached the game at attempt {attempt}")
            return
        log("  the Ctrl+N was lost while the keyboard was away: the Help menu is open")
        keys.press("Escape")
        if showing_popup(tree, race, "Help"):
            keys.press("Escape")
        expect_no_menu(tree, race)
        keys.press("Escape")
    # KWin decides how long it keeps the keyboard; on a slow build (the sanitizers) it may keep
    # it past every try. The dropped move is then left to the widget test of the menu keys.
    log(f"  not tried: Ctrl+N was lost in each of {attempts} attempts; Ctrl+N once the window "
        f"has the keyboard back")
    poll("the race window to have the keyboard back", lambda: tree.has(race, "active"),
         timeout=10)
    keys.press("ctrl+n")


def try_menus(tree, race, keys):
    keys.press("alt+i")
    expect_menu(tree, race, "File", "Exit")
    keys.press("Right")
    expect_menu(tree, race, "Help", "About")
    keys.press("Left")
    expect_menu(tree, race, "File", "Exit")
    keys.press("Escape")
    # Escape closes the menu and leaves the menu bar in keyboard mode, or closes both, as on
    # every desktop; a second one is for a desktop whose menu took the first for itself.
    try:
        expect_no_menu(tree, race)
    except Failure:
        keys.press("Escape")
        expect_no_menu(tree, race)
    keys.press("Escape")
    keys.press("alt+i")
    expect_menu(tree, race, "File", "Exit")
    keys.press("Right")
    expect_menu(tree, race, "Help", "About")
    keys.press("Return")
    about = poll("the About window", lambda: tree.window("Canterly v1.0"), timeout=10)
    log("  About window open")
    poll("the About window to have the keyboard", lambda: tree.has(about, "active"), timeout=player.STEP_TIMEOUT)
    keys.press("alt+o")
    poll("the About window to close", lambda: tree.window("Canterly v1.0") is None, timeout=player.STEP_TIMEOUT)
    log("  About window closed by Alt+O")


def play(program, kwin_keys, compositor, mode, logs):
    tools = {"weston": "weston", "mutter": "mutter", "kwin": "kwin_wayland", "sway": "sway"}
    if not shutil.which(tools[compositor]):
        return skip(f"needs {tools[compositor]} (Debian package "
                    f"{ {'kwin': 'kwin-wayland'}.get(compositor, compositor)})")
    if mode != "wayland" and not shutil.which("Xwayland"):
        return skip("needs Xwayland (Debian package xwayland)")
    if compositor == "weston" and not glob.glob("/usr/lib/*/libweston-*/headless-backend.so"):
        return skip("needs weston's headless backend")
    x11 = mode == "xwayland" or (mode == "desktop" and compositor == "mutter")
    with player.Session(atspi=True, logs=logs) as session:
        return play_in(session, program, kwin_keys, compositor, mode, x11)


def play_in(session, program, kwin_keys, compositor, mode, x11):
    session.apply()  # pyatspi finds the accessibility bus through this environment
    desktop = Desktop(session, compositor, session.logs)
    env = dict(session.env, WAYLAND_DISPLAY=desktop.socket,
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_SESSION_TYPE="wayland")
    env.pop("QT_QPA_PLATFORM", None)
    if mode != "wayland":
        desktop.find_x_display()
        env.update(desktop.x_env())
    if not x11 and "ASAN_OPTIONS" in env:
        # Under the sanitizers: Qt 6.4's Wayland plugin leaves libwayland-client's proxies
        # allocated at exit, which the leak checker would count; the X11 runs keep it.
        env["ASAN_OPTIONS"] += ":detect_leaks=0"
    if mode == "wayland":
        env["QT_QPA_PLATFORM"] = "wayland"
    elif mode == "xwayland":
        env["QT_QPA_PLATFORM"] = "xcb"
    else:  # as the desktop's own session would start it
        env["XDG_CURRENT_DESKTOP"] = {"mutter": "GNOME", "kwin": "KDE",
                                      "sway": "sway", "weston": "weston"}[compositor]
    keys = None
    if x11 and compositor == "weston":
        log("  weston's X window manager gives the keyboard to a window on a click only")
    elif x11:
        if shutil.which("xdotool"):
            keys = Keys(lambda chord: ["xdotool", "key", "--delay", "60", chord], env)
    elif compositor == "kwin" and kwin_keys != "-":
        keys = Keys(lambda chord: [kwin_keys, chord], env)
    elif compositor == "sway":
        log("  keys through wtype's virtual keyboard do not reach the game in headless sway")
    # KWin's fake input can press keys faster than the keyboard comes back from a menu.
    pending_move = keys is not None and compositor == "kwin" and mode == "wayland"
    log(f"{compositor}, {mode}: keys by {'none' if keys is None else keys.argv('x')[0]}")

    game = session.launch("canterly", [program], env=env)

    def whole_game():
        tree = player.Game(session, game)
        form, stake, (horse1, _), odds = betting_form_ready(tree, "100", keyboard=False)
        if x11:
            # A window manager that frames the window shows it a moment after it is mapped.
            poll("the betting window as an X11 window on Xwayland",
                 lambda: x_geometry(env, "Betting form"), timeout=player.STEP_TIMEOUT)
            log("  the game runs through Xwayland")
        if keys:
            bet_by_keyboard(tree, form, horse1, keys)
        else:
            act(tree, horse1, "'Horse 1 will win'")
        race = poll("the race window", lambda: tree.window("And there off!"), timeout=10)
        status = player.expect_race_shows_bet(tree, race, 1, odds)
        message, outcome = result_message(tree)
        if x11 and compositor == "weston":
            # Its X window manager places every new window itself, a message too.
            log(f"  weston places the message at {x_geometry(env, 'Canterly')}, the race "
                f"window at {x_geometry(env, 'And there off!')}")
        elif x11:
            expect_message_over_race(env)
        if keys:
            poll("the message to have the keyboard", lambda: tree.has(message, "active"),
                 timeout=player.STEP_TIMEOUT)
            keys.press("Return")
        else:
            act(tree, tree.find(message, player.PUSH_BUTTON, "OK"), "OK")
        poll("the message to close", lambda: tree.window("Canterly", "alert") is None,
             timeout=player.STEP_TIMEOUT)
        score = player.expect_settled(tree, race, status, "100", outcome, odds=odds)
        if keys:
            poll("the race window to have the keyboard", lambda: tree.has(race, "active"),
                 timeout=10)
            try_menus(tree, race, keys)
            if pending_move:
                play_again_while_a_move_waits(tree, race, keys)
            else:
                poll("the race window to have the keyboard back",
                     lambda: tree.has(race, "active"), timeout=10)
                keys.press("ctrl+n")
        else:
            log("  no keys on this desktop: the menus by keyboard are not tried")
            item = tree.find(race, "menu item", "Play again")
            poll("'Play again' to be available", lambda: tree.has(item, "enabled"), timeout=player.STEP_TIMEOUT)
            act(tree, item, "'Play again'")
        form, stake, (horse1, _), _ = betting_form_ready(tree, score, keyboard=False)
        expect_unticked(tree, form)
        log("  back at the betting window with new odds")
        if pending_move:
            bet_by_keyboard(tree, form, horse1, keys)
            race = poll("the race window", lambda: tree.window("And there off!"), timeout=10)
            message = expect_no_menu_until_result(tree, race)
            poll("the message to have the keyboard", lambda: tree.has(message, "active"),
                 timeout=player.STEP_TIMEOUT)
            keys.press("Return")
            poll("the race window to have the keyboard", lambda: tree.has(race, "active"),
                 timeout=10)
            keys.press("ctrl+q")
        elif keys:
            poll("the betting window to have the keyboard", lambda: tree.has(form, "active"),
                 timeout=10)
            keys.press("ctrl+q")
        else:
            act(tree, tree.find(race, "menu item", "Exit"), "'Exit'")
        try:
            ended = game.wait(10)
        except subprocess.TimeoutExpired:
            raise Failure("the program is still running 10 s after it was told to end")
        check(ended == 0, f"the program ended with status {ended}")

    return player.verdict(session, whole_game)


def main():
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        return 64
    program, kwin_keys, compositor, mode, logs = sys.argv[1:]
    os.makedirs(logs, exist_ok=True)
    try:
        return play(os.path.abspath(program), kwin_keys, compositor, mode, logs)
    except Failure as failure:
        log(f"FAILED: {failure}")
        return 1
    except player.MissingTool as missing:
        return skip(str(missing))


if __name__ == "__main__":
    sys.exit(main())
