#!/usr/bin/python3
"""The race window opens with the keyboard focus on the score box, the first control of its tab
order, however the player came to it: at the first bet, and after Play again by Ctrl+N, by the
File menu with the keyboard and with the pointer, each time after a Tab had moved the focus on
to a horse's picture.

Usage: race_focus.py CANTERLY

In a private session of tests/support/player.py (Xvfb and its accessibility bus), bets are
placed by keys (Space on "Horse 1 will win"); as the race window shows, the score box must have
the focus and neither picture.

Exit status: 0 passed, 1 failed, 77 skipped (a tool missing).
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import player  # noqa: E402
from player import check, log, poll, press  # noqa: E402

WAYS = (
    ("Ctrl+N", lambda game, race: press("ctrl+n")),
    ("File > Play again by keyboard",
     lambda game, race: player.choose(game, race, "File", "Play again", "keyboard")),
    ("File > Play again by pointer",
     lambda game, race: player.choose(game, race, "File", "Play again", "pointer")),
)


def expect_focus_on_the_score(game, race, after):
    score = game.find(race, "text", "Your score")
    poll(f"the score box to have the focus {after}", lambda: game.has(score, "focused"),
         timeout=player.STEP_TIMEOUT,
         seen=lambda: [f"{game.role(acc)} {acc.name!r}" for acc in game.walk(race)
                       if game.has(acc, "focused")])
    for name in ("Horse 1", "Horse 2"):
        picture = next((acc for acc in game.walk(race) if acc.name == name), None)
        check(picture is None or not game.has(picture, "focused"),
              f"{name}'s picture has the focus too {after}")
    log(f"  the score box has the focus {after}")


def play(game):
    score = "100"
    after = "at the first bet"
    for how, play_again in WAYS + ((None, None),):
        race, status, odds = player.bet_by_keys(game, score)
        expect_focus_on_the_score(game, race, after)
        message, outcome = player.result_message(game)
        player.dismiss_result(game, message)
        score = player.expect_settled(game, race, status, score, outcome, odds=odds)
        if how is None:
            break
        player.expect_active(game, race)
        press("Tab")  # on to Horse 1's picture: where the window last had the focus
        play_again(game, race)
        poll("the race window to leave the screen", lambda: game.window(player.RACE_WINDOW) is None,
             timeout=player.STEP_TIMEOUT)
        after = f"after {how}"
    player.choose(game, race, "File", "Exit", "keyboard")
    player.expect_exit(game)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 64
    return player.run_game(os.path.abspath(sys.argv[1]), play)


if __name__ == "__main__":
    sys.exit(main())
