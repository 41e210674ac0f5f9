#!/usr/bin/python3
"""A whole game by keys alone with no window manager: the program itself must hand the keyboard
to the window the player's next key is for, every time.

Usage:
    keys_alone.py CANTERLY

Under a bare X server (no window manager) with the accessibility bus, keys through XTEST only:
  * in the betting window, Alt chords that are no access key of it (Alt+O is the About window's,
    Alt+I the race window's) type nothing into the stake box, though Qt's text boxes would;
  * Space bets on horse 1, Return dismisses the result, and the race window has the keyboard again;
  * Alt+I, Right, Return opens About, Alt+O closes it, and the race window has the keyboard again,
    so that Ctrl+N plays again and Space bets once more;
  * during that race, Alt+I then Down stops on the greyed "Play again", which AT-SPI reports as
    neither enabled nor sensitive, and Return on it neither plays again nor exits (should a race
    end before the keys are through, the check is made in the next one);
  * Ctrl+Q in the result's message box ends the game with status 0.

Exit status: 0 passed, 1 failed, 77 skipped because a tool it needs is not installed.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import player  # noqa: E402
from player import check, log, poll, press  # noqa: E402

ATTEMPTS = 4  # races in which to try the greyed item, should races end too soon
# Chords that mean nothing in the betting window, as xdotool names them.
ALT_CHORDS = ("alt+o", "alt+shift+o", "alt+i", "alt+x", "alt+1", "alt+period")


def alt_chords_in_the_stake_box(game):
    """Tab to the stake box and type the chords, then End and "5": keys are taken in the order
    they come, so once the "5" is there, any letter a chord typed would be there too. Then the
    stake goes back to what it was and the focus to "Horse 1 will win"."""
    form, stake, (horse1, _), _odds = player.betting_form_ready(game)
    stake_before = game.text(stake)
    player.tab_to(game, form, stake)
    for chord in ALT_CHORDS:
        press(chord)
    press("End")
    press("5")
    poll(f"the stake box to hold {stake_before + '5'!r} after {', '.join(ALT_CHORDS)}",
         lambda: game.text(stake) == stake_before + "5", timeout=player.STEP_TIMEOUT,
         seen=lambda: repr(game.text(stake)))
    log(f"  {', '.join(ALT_CHORDS)} typed nothing into the stake box")
    press("BackSpace")
    poll("the stake box to hold its stake again",
         lambda: game.text(stake) == stake_before, timeout=player.STEP_TIMEOUT)
    player.tab_to(game, form, horse1)


def greyed_play_again(game, race, status):
    """Down onto the greyed "Play again" while the race runs; True once checked, False when the
    race ended before the keys were through (nothing is left open then but the result)."""
    if status.name != "Racing":
        return False
    # Alt+I in the race window, which must have the keyboard without help.
    menu = player.open_menu(game, race, "File", focus=False)
    item = game.find(menu, "menu item", "Play again")
    press("Down")
    try:
        poll("the greyed 'Play again' to be highlighted", lambda: game.has(item, "focused"),
             timeout=3)
    except player.Failure:
        if game.window(player.MESSAGE, "alert") or status.name != "Racing":
            return False  # the result took the keyboard first
        raise
    states = game.states(item)
    racing = status.name == "Racing" and game.window(player.MESSAGE, "alert") is None
    if racing:
        check("enabled" not in states and "sensitive" not in states,
              f"the greyed 'Play again' is reported as usable: {sorted(states)}")
        log("  'Play again' highlighted, neither enabled nor sensitive")
        press("Return")
        time.sleep(0.3)  # what must not happen has no moment to wait for: time to go wrong
        check(game.process.poll() is None, "Return on the greyed 'Play again' ended the game")
        check(game.window(player.BETTING_FORM) is None,
              "Return on the greyed 'Play again' played again")
    if game.window(player.MESSAGE, "alert") is None:
        press("Escape")  # closes the menu
    return racing


def play(game):
    log("- Alt chords in the stake box")
    alt_chords_in_the_stake_box(game)

    log("- race 1")
    race, status, odds = player.bet_by_keys(game, "100")
    message, outcome = player.result_message(game)
    player.dismiss_result(game, message)
    score = player.expect_settled(game, race, status, "100", outcome, odds=odds)
    player.expect_active(game, race)

    log("- Help > About, then Alt+O")
    player.choose(game, race, "Help", "About", focus=False)
    about = game.wait_window(player.ABOUT, timeout=player.STEP_TIMEOUT)
    player.mapped_window(player.ABOUT)
    player.expect_active(game, about)
    press("alt+o")
    poll("the About window to close", lambda: game.window(player.ABOUT) is None, timeout=player.STEP_TIMEOUT)
    player.expect_active(game, race)

    log("- Ctrl+N, and the next races")
    press("ctrl+n")
    poll("the race window to leave the screen",
         lambda: game.window(player.RACE_WINDOW) is None, timeout=player.STEP_TIMEOUT)
    _race, message = player.keys_during_a_race(
        game, score, lambda race, status: greyed_play_again(game, race, status),
        "the greyed item", attempts=ATTEMPTS)

    log("- Ctrl+Q in the result's message box")
    player.expect_active(game, message)
    press("ctrl+q")
    player.expect_exit(game)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 64
    return player.run_game(os.path.abspath(sys.argv[1]), play)


if __name__ == "__main__":
    sys.exit(main())
