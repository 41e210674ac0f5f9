#!/usr/bin/python3
"""Canterly as a screen reader user meets it: names and live texts through AT-SPI, play by keyboard.

Usage:
    keyboard_play.py CANTERLY

Starts a private X server, session bus and accessibility bus (tests/support/headless_session.py)
and the program in them, then:
  * checks that every control a player uses has a meaningful accessible name: labels speak their
    text, the pictures are "Horse 1" and "Horse 2", the score box is "Your score", the stake box
    "Place your Bet:", check boxes and menu items their captions;
  * checks the texts the game writes while it runs: the odds after the betting window's first
    tick, "Racing" during a race, the bet and the odds in the race window, the result and the
    score after the settlement;
  * plays with xdotool key presses only, no pointer: Space on "Horse 1 will win", Return on the
    result, File > Play again by Alt+I, Down, Return, a second race the same way, and at last
    Alt+I, X for File > Exit, after which the program must end with status 0.

Every key goes through XTEST like a real key press, to the window with the input focus. No
window manager runs. The program activates the betting window, the race window and its message
boxes itself, and the test expects it to. Two moves are a window manager's on a desktop, and the
test makes them itself with `xdotool windowfocus`: giving the focus back to the race window when
the message box over it closes, and giving it to the About window when that comes up.

Exit status: 0 passed, 1 failed, 77 skipped because a tool it needs is not installed (dev.sh
installs all of them). Everything started here is ended here on every way out.
"""

import importlib.util
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from headless_session import HeadlessSession, MissingTool, SessionError  # noqa: E402

GAME_TIMEOUT = 30  # seconds for anything the game does, a whole race included


class Failure(Exception):
    pass


def log(message):
    print(message, flush=True)


def check(condition, message):
    if not condition:
        raise Failure(message)


def poll(what, probe, timeout=10.0, interval=0.05):
    """Calls probe() until it returns something true and returns that; fails after timeout."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            result = probe()
            if result:
                return result
        except Failure:
            raise
        except Exception as error:  # the tree changes under us: windows come and go
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise Failure(f"timed out after {timeout:g} s waiting for {what}{detail}")
        time.sleep(interval)


def xdotool(*args, check_status=True, timeout=15):
    result = subprocess.run(["xdotool", *args], stdin=subprocess.DEVNULL, capture_output=True,
                            text=True, timeout=timeout)
    if check_status and result.returncode != 0:
        raise Failure(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout


def mapped_window(title, timeout=GAME_TIMEOUT):
    """The X window id of the visible top-level window with exactly this title."""
    try:
        output = xdotool("search", "--sync", "--onlyvisible", "--name", f"^{re.escape(title)}$",
                         timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"the window '{title}' was not mapped within {timeout} s") from None
    ids = output.split()
    check(len(ids) == 1, f"expected one visible window '{title}', found {ids}")
    return ids[0]


def press(keys):
    """Presses and releases the keys (xdotool names) as a keyboard would, through XTEST."""
    log(f"  key {keys}")
    xdotool("key", "--delay", "60", keys)


class Tree:
    """The program's accessibility tree as seen through pyatspi, read afresh on every call."""

    def __init__(self, pid):
        import pyatspi
        from gi.repository import Atspi

        self.pyatspi = pyatspi
        # A call that the program does not answer fails after 2 s rather than D-Bus's 25 s, so
        # that a hung program fails the waits in time.
        Atspi.set_timeout(2000, 15000)
        self.desktop = pyatspi.Registry.getDesktop(0)
        # Nothing here runs a main loop that would keep a cache up to date, so cache nothing.
        self.desktop.set_cache_mask(Atspi.Cache.NONE)
        self.app = poll("the program on the accessibility bus", lambda: self._find_app(pid),
                        timeout=20)
        self.app.set_cache_mask(Atspi.Cache.NONE)

    def _find_app(self, pid):
        for index in range(self.desktop.childCount):
            app = self.desktop.getChildAtIndex(index)
            if app is not None and app.get_process_id() == pid:
                return app
        return None

    # --- reading ---

    def states(self, acc):
        return {self.pyatspi.stateToString(state) for state in acc.getState().getStates()}

    def has(self, acc, state):
        return state in self.states(acc)

    def role(self, acc):
        return acc.getRoleName()

    def text(self, acc):
        return acc.queryText().getText(0, -1)

    def extents(self, acc):
        box = acc.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    def walk(self, acc):
        yield acc
        for index in range(acc.childCount):
            child = acc.getChildAtIndex(index)
            if child is not None:
                yield from self.walk(child)

    def windows(self):
        return [self.app.getChildAtIndex(i) for i in range(self.app.childCount)]

    def window(self, name, role=None):
        """The top-level window with this name that is on screen now, or None."""
        for window in self.windows():
            if window is not None and window.name == name and self.has(window, "showing") and (
                    role is None or self.role(window) == role):
                return window
        return None

    def find(self, root, role, name=None):
        found = [acc for acc in self.walk(root)
                 if self.role(acc) == role and (name is None or acc.name == name)]
        check(len(found) == 1,
              f"expected one {role} named {name!r} in '{root.name}', found {len(found)}")
        return found[0]

    def describe(self, root):
        lines = []

        def visit(acc, depth):
            states = sorted(self.states(acc) & {"showing", "focused", "active", "checked",
                                                  "selected", "sensitive"})
            lines.append(f"{'  ' * depth}{self.role(acc)} {acc.name!r} {' '.join(states)}")
            for index in range(acc.childCount):
                child = acc.getChildAtIndex(index)
                if child is not None:
                    visit(child, depth + 1)

        visit(root, 0)
        return "\n".join(lines)

    # --- where things are: a label is found by the control or the caption it stands next to ---

    def label_right_of(self, window, anchor):
        ax, ay, aw, ah = self.extents(anchor)
        centre = ay + ah / 2
        candidates = []
        for acc in self.walk(window):
            if self.role(acc) != "label" or not self.has(acc, "showing"):
                continue
            x, y, w, h = self.extents(acc)
            if x >= ax + aw and y <= centre <= y + h:
                candidates.append((x, acc))
        check(candidates, f"no label to the right of '{anchor.name}'")
        return min(candidates, key=lambda item: item[0])[1]

    def label_below(self, window, anchor):
        ax, ay, aw, ah = self.extents(anchor)
        candidates = []
        for acc in self.walk(window):
            if self.role(acc) != "label" or not self.has(acc, "showing") or acc == anchor:
                continue
            x, y, w, h = self.extents(acc)
            if y >= ay + ah and abs(x - ax) <= max(4, aw // 4):
                candidates.append((y, acc))
        check(candidates, f"no label below '{anchor.name}'")
        return min(candidates, key=lambda item: item[0])[1]


# Roles a player reads or operates; each of them must say what it is for.
CONTROL_ROLES = {"check box", "push button", "text", "image", "menu item", "radio button",
                 "combo box", "spin button", "slider", "toggle button"}


def check_names(tree, window, expected):
    """Every control that is on screen has a name; the expected (role, name) pairs are there."""
    log(f"- names in '{window.name}'")
    unnamed = []
    present = set()
    for acc in tree.walk(window):
        role = tree.role(acc)
        present.add((role, acc.name))
        on_screen = tree.has(acc, "showing")
        if on_screen and (role in CONTROL_ROLES or tree.has(acc, "focusable")) and not acc.name.strip():
            unnamed.append(f"{role} at {tree.extents(acc)}")
    check(not unnamed, f"controls without a name in '{window.name}': {unnamed}\n"
                       f"{tree.describe(window)}")
    missing = [pair for pair in expected if pair not in present]
    check(not missing, f"missing in '{window.name}': {missing}\n{tree.describe(window)}")


def score_value(tree, race):
    box = tree.find(race, "text", "Your score")
    text = tree.text(box)
    check(re.fullmatch(r"-?\d+(\.\d+)?", text), f"the score reads {text!r}, not as a number")
    return text


def odds_of(tree, form):
    """Waits for the betting window's first tick to fill in the odds; returns both."""

    def filled():
        values = []
        for number in (1, 2):
            box = tree.find(form, "check box", f"Horse {number} will win")
            values.append(tree.label_right_of(form, box).name)
        return values if all(re.fullmatch(r"[2-9]|10", value) for value in values) else None

    odds = poll("the odds labels to show a whole number from 2 to 10", filled, timeout=5)
    log(f"  odds {odds[0]} and {odds[1]}")
    return int(odds[0]), int(odds[1])


def expect_active(tree, window):
    """Waits for the program to make the window the one that takes the keyboard."""
    poll(f"'{window.name}' to become the active window", lambda: tree.has(window, "active"),
         timeout=5)


def focus_like_a_window_manager(tree, window_id, window):
    """Gives the window the input focus, as a desktop's window manager would."""
    xdotool("windowfocus", "--sync", window_id)
    expect_active(tree, window)


def score_after(tree, race, score_before, won, odds1, odds2):
    """Waits for the score to change after the result of a bet of 10 on horse 1 at these odds
    was dismissed, checks it against the rule and returns it."""
    expected = round(float(score_before) + (10 * odds2 / odds1 if won else -10), 2)
    poll("the score to change", lambda: score_value(tree, race) != score_before, timeout=5)
    score = score_value(tree, race)
    log(f"  score {score_before} -> {score}")
    check(abs(float(score) - expected) < 0.001,
          f"score {score} after {'winning' if won else 'losing'} 10 on odds {odds1}:{odds2} "
          f"from {score_before}; expected {expected}")
    check(not re.search(r"\.\d\d\d", score), f"the score {score} has more than two decimals")
    return score


def result_message(tree):
    """Waits for the result's message box; returns it and its one text, which settles a bet on
    horse 1."""
    message = poll("the message box 'Canterly'", lambda: tree.window("Canterly", "alert"),
                   timeout=GAME_TIMEOUT)
    texts = [acc.name for acc in tree.walk(message) if tree.role(acc) == "label" and acc.name]
    check(len(texts) == 1, f"the message box says {texts}, expected one text")
    outcome = texts[0]
    log(f"  message: {outcome!r}")
    check(outcome in ("Horse 1 won!  You won the bet!", "Horse 2 won!  You lost the bet!"),
          f"{outcome!r} does not settle a bet on horse 1")
    return message, outcome


def expect_settled(tree, race, status, score_before, outcome, odds1, odds2):
    """After the result was dismissed: the score, "What happened:" and the status follow from
    the outcome of the bet of 10 on horse 1. Returns the score."""
    won = outcome.startswith("Horse 1")
    score = score_after(tree, race, score_before, won, odds1, odds2)
    result = tree.label_below(race, tree.find(race, "label", "What happened:"))
    check(result.name == ("Horse 1" if won else "Horse 2"),
          f"'What happened:' reads {result.name!r} after {outcome!r}")
    poll("the status to say 'Not Racing'", lambda: status.name == "Not Racing", timeout=5)
    return score


def expect_unticked(tree, form):
    for number in (1, 2):
        box = tree.find(form, "check box", f"Horse {number} will win")
        check(not tree.has(box, "checked"), f"'Horse {number} will win' is still ticked")


def expect_exit(game):
    """After File > Exit: the program ends, with status 0."""
    try:
        status = game.wait(5)
    except subprocess.TimeoutExpired:
        raise Failure("the program is still running 5 s after File > Exit") from None
    check(status == 0, f"the program ended with status {status}")
    log("  the program ended with status 0")


def run_game(program, play, wayland=False, keyboard=True):
    """Runs play(tree, game) on the program in a private session with the accessibility bus, on
    Xvfb or natively under headless weston; returns the exit status: 0 passed, 1 failed, 77
    skipped because a tool is missing."""
    # Only looked for: pyatspi finds its bus when first imported, inside the session below.
    if importlib.util.find_spec("pyatspi") is None:
        print(f"skipped: needs pyatspi for {sys.executable} (Debian package python3-pyatspi)")
        return 77
    if not os.access(program, os.X_OK):
        log(f"FAILED: the program '{program}' is not an executable file")
        return 1

    def end(signum, frame):
        raise SystemExit(f"stopped by signal {signum}")

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, end)

    try:
        if keyboard and not shutil.which("xdotool"):
            raise MissingTool("needs xdotool (Debian package xdotool)")
        with HeadlessSession(x11=not wayland, wayland=wayland, atspi=True) as session:
            session.apply()
            env = dict(os.environ, QT_QPA_PLATFORM="wayland" if wayland else "xcb",
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
            game = session.launch("canterly", [program], env=env)
            try:
                play(Tree(game.pid), game)
                log("passed")
                return 0
            except Failure as failure:
                log(f"FAILED: {failure}")
                log(session.log_tails())
                return 1
            finally:
                if game.poll() is None:
                    os.kill(game.pid, signal.SIGCONT)  # a stopped program would not end on TERM
    except MissingTool as missing:
        print(f"skipped: {missing}")
        return 77
    except SessionError as error:
        log(f"FAILED: the private session did not start: {error}")
        return 1


def play_race(tree, score_before):
    """From the betting window on screen to the settled race: returns the race window."""
    form = poll("the betting window on screen", lambda: tree.window("Betting form"))
    mapped_window("Betting form")
    horse1 = tree.find(form, "check box", "Horse 1 will win")
    check(not tree.has(horse1, "checked"), "'Horse 1 will win' is ticked before the bet")
    # The odds are drawn at the window's first tick, which also writes the score the stake is
    # out of; until then a second race's window still shows the first race's odds.
    stake = tree.find(form, "text", "Place your Bet:")
    poll(f"the label 'Out of {score_before}'",
         lambda: tree.label_right_of(form, stake).name == f"Out of {score_before}", timeout=5)
    odds1, odds2 = odds_of(tree, form)
    check(tree.text(stake) == "10", f"the stake box holds {tree.text(stake)!r}, not 10")

    expect_active(tree, form)
    poll("'Horse 1 will win' to have the keyboard focus", lambda: tree.has(horse1, "focused"),
         timeout=5)
    press("space")

    race = poll("the race window on screen", lambda: tree.window("And there off!"),
                timeout=GAME_TIMEOUT)
    mapped_window("And there off!")
    check(tree.has(horse1, "checked"), "Space did not tick 'Horse 1 will win'")
    # The race window takes the keyboard as it comes up, until the result's message box does.
    poll("the race window to become the active window",
         lambda: tree.has(race, "active") or tree.window("Canterly", "alert"), timeout=5)
    check(tree.window("Betting form") is None, "the betting window stays on screen in the race")
    status = tree.label_right_of(race, tree.find(race, "label", "Horse1:"))
    poll("the status to say 'Racing'", lambda: status.name == "Racing", timeout=5)
    log("  status: Racing")
    your_bet = tree.label_below(race, tree.find(race, "label", "Your bet:"))
    poll("the bet to read 'Horse 1'", lambda: your_bet.name == "Horse 1", timeout=5)
    shown_odds = tree.label_below(race, tree.find(race, "label", "Odds"))
    poll(f"the odds to read '{odds1}:{odds2}'", lambda: shown_odds.name == f"{odds1}:{odds2}",
         timeout=5)

    message, outcome = result_message(tree)
    ok = tree.find(message, "push button", "OK")
    check(tree.has(ok, "focused"), "the message box's OK button does not have the focus")
    check_names(tree, message, [("push button", "OK")])
    check(status.name == "Racing", "the status left 'Racing' before the message was dismissed")
    check(score_value(tree, race) == score_before, "the score changed before the message closed")

    expect_active(tree, message)
    press("Return")
    poll("the message box to close", lambda: tree.window("Canterly", "alert") is None, timeout=5)

    return race, expect_settled(tree, race, status, score_before, outcome, odds1, odds2)


def open_file_menu(tree, race):
    # Nothing here gives the focus back to the race window when a message box or the About window
    # over it closes; a window manager does.
    focus_like_a_window_manager(tree, mapped_window("And there off!"), race)
    press("alt+i")
    file_menu = tree.find(race, "menu item", "File")
    menu = poll("the File menu to open",
                lambda: next((acc for acc in tree.walk(file_menu)
                              if tree.role(acc) == "popup menu" and tree.has(acc, "showing")),
                             None), timeout=5)
    exit_item = tree.find(menu, "menu item", "Exit")
    poll("'Exit' to be the highlighted item", lambda: tree.has(exit_item, "focused"), timeout=5)
    return menu


def play(tree, game):
    form = poll("the betting window on screen", lambda: tree.window("Betting form"), timeout=20)
    check(tree.window("And there off!") is None, "the race window is on screen before a bet")
    check_names(tree, form, [
        ("label", "What is going to happen?"), ("label", "Odds for the horse"),
        ("label", "Place your Bet:"), ("label", "Out of 100"),
        ("check box", "Horse 1 will win"), ("check box", "Horse 2 will win"),
        ("text", "Place your Bet:"), ("panel", "Place your bet"),
    ])

    log("- race 1, from the keyboard")
    race, score = play_race(tree, "100")
    check_names(tree, race, [
        ("label", "Status:"), ("label", "Horse1:"), ("label", "Horse2:"),
        ("label", "Finish Line:"), ("label", "Your bet:"), ("label", "Odds"),
        ("label", "What happened:"), ("label", "Your score"),
        ("image", "Horse 1"), ("image", "Horse 2"), ("text", "Your score"),
        ("menu item", "File"), ("menu item", "Help"), ("menu item", "Exit"),
        ("menu item", "Play again"), ("menu item", "About"),
    ])

    log("- Help > About, from the keyboard")
    open_file_menu(tree, race)
    press("Right")
    about_item = tree.find(race, "menu item", "About")
    poll("'About' to be the highlighted item", lambda: tree.has(about_item, "focused"), timeout=5)
    press("Return")
    about = poll("the About window on screen", lambda: tree.window("Canterly v1.0"), timeout=5)
    check_names(tree, about, [
        ("label", "Canterly v1.0"),
        ("label", "This program was made by Orvandel.  I hope you enjoy my program."),
        ("label", "Send your comments to:"), ("label", "Enjoy!"), ("push button", "Done"),
    ])
    # The About window comes up without the focus; a window manager gives it the focus.
    focus_like_a_window_manager(tree, mapped_window("Canterly v1.0"), about)
    done = tree.find(about, "push button", "Done")
    poll("'Done' to have the keyboard focus", lambda: tree.has(done, "focused"), timeout=5)
    press("space")
    poll("the About window to close", lambda: tree.window("Canterly v1.0") is None, timeout=5)

    log("- File > Play again, from the keyboard")
    play_again = tree.find(race, "menu item", "Play again")
    poll("'Play again' to be enabled", lambda: tree.has(play_again, "sensitive"), timeout=5)
    open_file_menu(tree, race)
    press("Down")
    poll("'Play again' to be the highlighted item", lambda: tree.has(play_again, "focused"),
         timeout=5)
    press("Return")
    form = poll("the betting window back on screen", lambda: tree.window("Betting form"),
                timeout=5)
    poll("the race window to leave the screen", lambda: tree.window("And there off!") is None,
         timeout=5)
    expect_unticked(tree, form)

    log("- race 2, from the keyboard")
    race, score = play_race(tree, score)

    log("- File > Exit, from the keyboard")
    open_file_menu(tree, race)
    press("x")
    expect_exit(game)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 64
    return run_game(os.path.abspath(sys.argv[1]), play)


if __name__ == "__main__":
    sys.exit(main())
