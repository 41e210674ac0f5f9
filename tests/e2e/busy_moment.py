#!/usr/bin/python3
"""Keys that pile up while the program is busy must not change a bet once it is placed.

Usage:
    busy_moment.py CANTERLY

Starts its own X server, session bus and accessibility bus (tests/support/player.py) and the
program. For each sequence of keys below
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
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import player  # noqa: E402
from player import check, log, poll  # noqa: E402

SEQUENCES = [
    ("space space", "the same box pressed twice"),
    ("space Tab Tab ctrl+a 5 0 0 0", "a stake of 5000 typed after the bet"),
    ("space Tab space", "the other box pressed after the bet"),
]


def race_with_keys_typed_ahead(game, keys, score_before):
    form, stake, (horse1, _), odds = player.betting_form_ready(game, score_before)
    player.expect_active(game, form)
    poll("'Horse 1 will win' to have the keyboard focus", lambda: game.has(horse1, "focused"),
         timeout=player.STEP_TIMEOUT)

    log(f"  program stopped; keys {keys}")
    os.kill(game.process.pid, signal.SIGSTOP)
    try:
        player.xdotool("key", "--delay", "250", *keys.split())
    finally:
        os.kill(game.process.pid, signal.SIGCONT)
    log("  program going on")

    race = game.wait_window(player.RACE_WINDOW)
    your_bet = game.label_below(race, game.find(race, "label", "Your bet:"))
    shown_odds = game.label_below(race, game.find(race, "label", "Odds"))
    message, outcome = player.result_message(game)
    log(f"  bet {your_bet.name!r}, odds {shown_odds.name!r}")
    check(your_bet.name == "Horse 1", f"'Your bet:' reads {your_bet.name!r}, the bet was on horse 1")
    check(shown_odds.name == f"{odds[0]}:{odds[1]}",
          f"the odds line reads {shown_odds.name!r}; horse 1's odds come first: {odds[0]}:{odds[1]}")
    for number, box in enumerate(player.horse_boxes(game, form), 1):
        check(game.has(box, "checked") == (number == 1),
              f"'Horse {number} will win' is {'' if number == 2 else 'not '}ticked in the race")
    check(game.text(stake) == "10", f"the stake box holds {game.text(stake)!r} in the race, not 10")

    player.dismiss_result(game, message)
    status = game.label_right_of(race, game.find(race, "label", "Horse1:"))
    score = player.expect_settled(game, race, status, score_before, outcome, odds=odds)
    return race, score


def play(game):
    score = "100"
    for index, (keys, what) in enumerate(SEQUENCES):
        log(f"- race {index + 1}: {what}")
        race, score = race_with_keys_typed_ahead(game, keys, score)
        play_again = game.find(race, "menu item", "Play again")
        poll("'Play again' to be enabled", lambda: game.has(play_again, "sensitive"), timeout=player.STEP_TIMEOUT)
        player.choose(game, race, "File", "Play again" if index + 1 < len(SEQUENCES) else "Exit")
    player.expect_exit(game)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 64
    return player.run_game(os.path.abspath(sys.argv[1]), play)


if __name__ == "__main__":
    sys.exit(main())
