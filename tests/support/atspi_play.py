"""What the scripts that play the real program through AT-SPI share: a private session with the
accessibility bus and the program in it (run_game), its accessibility tree read afresh on every
call (Tree), waits that fail in time (poll), keys through XTEST (press), and the steps and checks
of a race on horse 1 at a stake of 10 that every such script makes.

Nothing here imports pyatspi before the session is up: pyatspi finds its bus when first imported.
"""

import importlib.util
import os
import re
import signal
import subprocess
import sys
import time

from headless_session import (HeadlessSession, SessionError, Stopped, need, raise_on_signals,
                              unstarted_status)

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
        except (Failure, Stopped):
            raise
        except Exception as error:  # the tree changes under us: windows come and go
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise Failure(f"timed out after {timeout:g} s waiting for {what}{detail}")
        time.sleep(interval)


def run(*argv, timeout=30):
    return subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=timeout)


def xdotool(*args, check_status=True, timeout=15):
    result = run("xdotool", *args, timeout=timeout)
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


def betting_form_ready(tree, score_before, keyboard=True):
    """Waits for the betting window and its first tick, which draws the odds and writes the score
    the stake is out of; until then a second race's window still shows the first race's odds.
    With keyboard, waits for its X window to be mapped too, for the keys to reach it. Returns
    the window, its stake box, its "Horse 1 will win" box and the odds."""
    form = poll("the betting window on screen", lambda: tree.window("Betting form"),
                timeout=GAME_TIMEOUT)
    if keyboard:
        mapped_window("Betting form")
    stake = tree.find(form, "text", "Place your Bet:")
    poll(f"the label 'Out of {score_before}'",
         lambda: tree.label_right_of(form, stake).name == f"Out of {score_before}", timeout=5)
    odds = odds_of(tree, form)
    horse1 = tree.find(form, "check box", "Horse 1 will win")
    return form, stake, horse1, odds


def expect_race_shows_bet(tree, race, odds1, odds2):
    """Waits for the race window to say "Racing", the bet on horse 1 and its odds; returns the
    status label."""
    status = tree.label_right_of(race, tree.find(race, "label", "Horse1:"))
    poll("the status to say 'Racing'", lambda: status.name == "Racing", timeout=5)
    log("  status: Racing")
    your_bet = tree.label_below(race, tree.find(race, "label", "Your bet:"))
    poll("the bet to read 'Horse 1'", lambda: your_bet.name == "Horse 1", timeout=5)
    shown_odds = tree.label_below(race, tree.find(race, "label", "Odds"))
    poll(f"the odds to read '{odds1}:{odds2}'", lambda: shown_odds.name == f"{odds1}:{odds2}",
         timeout=5)
    return status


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


def expect_message_closed(tree):
    poll("the message box to close", lambda: tree.window("Canterly", "alert") is None, timeout=5)


def dismiss_result(tree, message):
    """Return on the result's message box once it has the keyboard; waits for it to close."""
    expect_active(tree, message)
    press("Return")
    expect_message_closed(tree)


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

    raise_on_signals()
    try:
        if keyboard:
            need("xdotool", "xdotool")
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
    except Stopped as stopped:
        print(f"stopped by signal {stopped.signum}", file=sys.stderr)
        return 1
    except SessionError as error:
        return unstarted_status(error)
