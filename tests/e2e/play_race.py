#!/usr/bin/python3
"""Plays one race of the real program the way a player does, on a private X server and under a
decimal-comma locale: ticks "Horse 1 will win" with the pointer, watches the race, dismisses the
result with Return, checks the result text and the new score (written with a decimal point), and
leaves through File > Exit from the keyboard.

Usage: play_race.py CANTERLY OUTPUT_DIR

Screenshots (betting.png, race.png, message.png, menu.png) and the logs of every process it
starts go to OUTPUT_DIR; on a failure also failure.png and failure-atspi.txt.
Exit status: 0 passed, 1 failed, 77 skipped because the de_DE.UTF-8 locale is not installed.

The program is not changed for the test. Controls are found in its accessibility tree and
clicked and typed into with xdotool (XTEST), all through tests/support/player.py. No window
manager runs.
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import player  # noqa: E402
from player import check, log, poll  # noqa: E402

COMMA_LOCALE = "de_DE.UTF-8"


def play(game, out):
    form, _, (horse1, _), odds = player.betting_form_ready(game)
    player.screenshot(os.path.join(out, "betting.png"), player.mapped_window(player.BETTING_FORM))
    player.place_bet(game, form, horse1, "pointer")

    race = game.wait_window(player.RACE_WINDOW)
    player.screenshot(os.path.join(out, "race.png"), player.mapped_window(player.RACE_WINDOW))
    poll("the betting window to be hidden", lambda: game.window(player.BETTING_FORM) is None,
         timeout=player.STEP_TIMEOUT)
    status = player.expect_race_shows_bet(game, race, 1, odds)

    message, outcome = player.result_message(game)
    player.screenshot(os.path.join(out, "message.png"), player.mapped_window(player.MESSAGE))
    player.dismiss_result(game, message)
    score = player.expect_settled(game, race, status, "100", outcome, odds=odds)
    check("," not in score, f"the score {score!r} is written with a decimal comma")
    bottom = [game.label_below(race, game.find(race, "label", caption)).name
              for caption in ("Your bet:", "What happened:")]
    winner = outcome.split(" won!")[0]
    check(bottom == ["Horse 1", winner],
          f"'Your bet' and 'What happened' should show 'Horse 1' and '{winner}', not {bottom}")

    menu = player.open_menu(game, race, "File")
    x, y, w, h = game.extents(race)
    player.screenshot(os.path.join(out, "menu.png"), crop=f"{w}x{h}+{x}+{y}")
    check(game.has(menu, "showing"), "the File menu closed while it was photographed")
    player.press("x")
    player.expect_exit(game)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 64
    program, out = os.path.abspath(sys.argv[1]), sys.argv[2]
    locales = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout
    if not re.search(r"^de_DE\.utf-?8$", locales, re.M | re.I):
        log(f"skipped: the locale {COMMA_LOCALE} is not installed ('locale -a' lists no de_DE.utf8)")
        return player.SKIPPED
    os.makedirs(out, exist_ok=True)
    for name in ("betting.png", "race.png", "message.png", "menu.png", "failure.png",
                 "failure-atspi.txt"):
        if os.path.exists(os.path.join(out, name)):
            os.remove(os.path.join(out, name))
    # A scale, style or language of the caller's would change what is photographed.
    for name in ("QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                 "QT_ENABLE_HIGHDPI_SCALING", "QT_STYLE_OVERRIDE", "LANGUAGE"):
        os.environ.pop(name, None)
    return player.run_game(program, lambda game: play(game, out), logs=out,
                           env={"LANG": COMMA_LOCALE, "LC_ALL": COMMA_LOCALE})


if __name__ == "__main__":
    sys.exit(main())
