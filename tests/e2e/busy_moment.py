#!/usr/bin/python3
"""Keys that pile up while the program is busy must not change a bet once it is placed.

Usage:
    busy_moment.py CANTERLY

Starts its own X server, session bus and accessibility bus (tests/support/headless_session.py)
and the program. For each sequence of keys below
it stops the program (SIGSTOP) with the keyboard on "Horse 1 will win", types the keys through
XTEST with 250 ms between them, lets the program go on (SIGCONT) and then checks, through AT-SPI,
that the race was run on the bet the first Space placed: the bet on horse 1 at a stake of 10,
the odds line and the result message of that bet, and the score that follows from them. The
later keys still reach the betting window's X window, which is hidden by the time the program
reads them. Between the races it chooses File > Play again from the keyboard.

Exit status: 0 passed, 1 failed, 77 skipped because a tool it needs is missing.
"""

import os
import signal
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "accessibility"))
sys.path.insert(0, os.path.join(here, "..", "support"))

import keyboard_play as player  # noqa: E402  (the program's tree and the keyboard)
from headless_session import HeadlessSession, MissingTool, SessionError  # noqa: E402
from keyboard_play import Failure, check, log, poll  # noqa: E402

SEQUENCES = [
    ("space space", "the same box pressed twice"),
    ("space Tab Tab ctrl+a 5 0 0 0", "a stake of 5000 typed after the bet"),
    ("space Tab space", "the other box pressed after the bet"),
]


def race_with_keys_typed_ahead(tree, game, keys, score_before):
    form = poll("the betting window on screen", lambda: tree.window("Betting form"),
                timeout=player.GAME_TIMEOUT)
    player.mapped_window("Betting form")
    stake = tree.find(form, "text", "Place your Bet:")
    poll(f"the label 'Out of {score_before}'",
         lambda: tree.label_right_of(form, stake).name == f"Out of {score_before}", timeout=5)
    odds1, odds2 = player.odds_of(tree, form)
    horse1 = tree.find(form, "check box", "Horse 1 will win")
    player.expect_active(tree, form)
    poll("'Horse 1 will win' to have the keyboard focus", lambda: tree.has(horse1, "focused"),
         timeout=5)

    log(f"  program stopped; keys {keys}")
    os.kill(game.pid, signal.SIGSTOP)
    try:
        player.xdotool("key", "--delay", "250", *keys.split())
    finally:
        os.kill(game.pid, signal.SIGCONT)
    log("  program going on")

    race = poll("the race window on screen", lambda: tree.window("And there off!"),
                timeout=player.GAME_TIMEOUT)
    your_bet = tree.label_below(race, tree.find(race, "label", "Your bet:"))
    shown_odds = tree.label_below(race, tree.find(race, "label", "Odds"))
    message = poll("the result's message box", lambda: tree.window("Canterly", "alert"),
                   timeout=player.GAME_TIMEOUT)
    texts = [acc.name for acc in tree.walk(message) if tree.role(acc) == "label" and acc.name]
    check(len(texts) == 1, f"the message box says {texts}, expected one text")
    outcome = texts[0]
    log(f"  message: {outcome!r}; bet {your_bet.name!r}, odds {shown_odds.name!r}")
    check(your_bet.name == "Horse 1", f"'Your bet:' reads {your_bet.name!r}, the bet was on horse 1")
    check(shown_odds.name == f"{odds1}:{odds2}",
          f"the odds line reads {shown_odds.name!r}; horse 1's odds come first: {odds1}:{odds2}")
    check(outcome in ("Horse 1 won!  You won the bet!", "Horse 2 won!  You lost the bet!"),
          f"{outcome!r} does not settle a bet on horse 1")
    for number in (1, 2):
        box = tree.find(form, "check box", f"Horse {number} will win")
        check(tree.has(box, "checked") == (number == 1),
              f"'Horse {number} will win' is {'' if number == 2 else 'not '}ticked in the race")
    check(tree.text(stake) == "10", f"the stake box holds {tree.text(stake)!r} in the race, not 10")

    player.expect_active(tree, message)
    player.press("Return")
    poll("the message box to close", lambda: tree.window("Canterly", "alert") is None, timeout=5)
    won = outcome.startswith("Horse 1")
    expected = round(float(score_before) + (10 * odds2 / odds1 if won else -10), 2)
    poll("the score to change", lambda: player.score_value(tree, race) != score_before, timeout=5)
    score = player.score_value(tree, race)
    log(f"  score {score_before} -> {score}")
    check(abs(float(score) - expected) < 0.001,
          f"score {score} after {'winning' if won else 'losing'} 10 on odds {odds1}:{odds2} "
          f"from {score_before}; expected {expected}")
    return race, score


def play(tree, game):
    score = "100"
    for index, (keys, what) in enumerate(SEQUENCES):
        log(f"- race {index + 1}: {what}")
        race, score = race_with_keys_typed_ahead(tree, game, keys, score)
        play_again = tree.find(race, "menu item", "Play again")
        poll("'Play again' to be enabled", lambda: tree.has(play_again, "sensitive"), timeout=5)
        player.open_file_menu(tree, race)
        if index + 1 < len(SEQUENCES):
            player.press("Down")
            poll("'Play again' to be the highlighted item",
                 lambda: tree.has(play_again, "focused"), timeout=5)
            player.press("Return")
    player.press("x")
    try:
        status = game.wait(5)
    except subprocess.TimeoutExpired:
        raise Failure("the program is still running 5 s after File > Exit") from None
    check(status == 0, f"the program ended with status {status}")


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 64
    program = os.path.abspath(sys.argv[1])

    def end(signum, frame):
        raise SystemExit(f"stopped by signal {signum}")

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, end)

    try:
        with HeadlessSession(x11=True, atspi=True) as session:
            session.apply()
            processes = player.Processes(session.logs)
            game = None
            try:
                env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
                game = processes.start("canterly", [program], env=env)
                play(player.Tree(game.pid), game)
                log("passed")
                return 0
            except Failure as failure:
                log(f"FAILED: {failure}")
                processes.dump_logs(session)
                return 1
            finally:
                if game is not None and game.poll() is None:
                    os.kill(game.pid, signal.SIGCONT)  # a stopped program would not end on TERM
                processes.stop_all()
    except MissingTool as missing:
        print(f"skipped: {missing}")
        return 77
    except SessionError as error:
        log(f"FAILED: the private session did not start: {error}")
        return 1


if __name__ == "__main__":
    sys.exit(main())
