#!/usr/bin/python3
"""A whole game by keys alone with no window manager: the program itself must hand the keyboard
to the window the player's next key is for, every time.

Usage:
    keys_alone.py CANTERLY

Under a bare X server (no window manager) with the accessibility bus, keys through XTEST only:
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
from atspi_play import (GAME_TIMEOUT, betting_form_ready, check, dismiss_result,  # noqa: E402
                        expect_active, expect_exit, expect_race_shows_bet, expect_settled, log,
                        mapped_window, poll, press, result_message, run_game)

ATTEMPTS = 4  # races in which to try the greyed item, should races end too soon


def place_bet(tree, score):
    """From the betting window with the keyboard to the race: returns the race window, its
    status label and the odds."""
    form, _stake, horse1, (odds1, odds2) = betting_form_ready(tree, score)
    expect_active(tree, form)
    poll("'Horse 1 will win' to have the keyboard focus", lambda: tree.has(horse1, "focused"),
         timeout=5)
    press("space")
    race = poll("the race window on screen", lambda: tree.window("And there off!"),
                timeout=GAME_TIMEOUT)
    mapped_window("And there off!")
    return race, expect_race_shows_bet(tree, race, odds1, odds2), odds1, odds2


def open_file_menu(tree, race):
    """Alt+I in the race window, which must have the keyboard without help; returns the menu."""
    expect_active(tree, race)
    press("alt+i")
    file_menu = tree.find(race, "menu item", "File")
    menu = poll("the File menu to open",
                lambda: next((acc for acc in tree.walk(file_menu)
                              if tree.role(acc) == "popup menu" and tree.has(acc, "showing")),
                             None), timeout=5)
    exit_item = tree.find(menu, "menu item", "Exit")
    poll("'Exit' to be the highlighted item", lambda: tree.has(exit_item, "focused"), timeout=5)
    return menu


def greyed_play_again(tree, game, race, status):
    """Down onto the greyed "Play again" while the race runs; True once checked, False when the
    race ended before the keys were through (nothing is left open then but the result)."""
    if status.name != "Racing":
        return False
    menu = open_file_menu(tree, race)
    item = tree.find(menu, "menu item", "Play again")
    press("Down")
    try:
        poll("the greyed 'Play again' to be highlighted", lambda: tree.has(item, "focused"),
             timeout=3)
    except Exception:
        if tree.window("Canterly", "alert") or status.name != "Racing":
            return False  # the result took the keyboard first
        raise
    states = tree.states(item)
    racing = status.name == "Racing" and tree.window("Canterly", "alert") is None
    if racing:
        check("enabled" not in states and "sensitive" not in states,
              f"the greyed 'Play again' is reported as usable: {sorted(states)}")
        log("  'Play again' highlighted, neither enabled nor sensitive")
        press("Return")
        time.sleep(0.3)
        check(game.poll() is None, "Return on the greyed 'Play again' ended the game")
        check(tree.window("Betting form") is None,
              "Return on the greyed 'Play again' played again")
    if tree.window("Canterly", "alert") is None:
        press("Escape")  # closes the menu
    return racing


def play(tree, game):
    log("- race 1")
    race, status, odds1, odds2 = place_bet(tree, "100")
    message, outcome = result_message(tree)
    dismiss_result(tree, message)
    score = expect_settled(tree, race, status, "100", outcome, odds1, odds2)
    expect_active(tree, race)

    log("- Help > About, then Alt+O")
    open_file_menu(tree, race)
    press("Right")
    about_item = tree.find(race, "menu item", "About")
    poll("'About' to be the highlighted item", lambda: tree.has(about_item, "focused"), timeout=5)
    press("Return")
    about = poll("the About window on screen", lambda: tree.window("Canterly v1.0"), timeout=5)
    mapped_window("Canterly v1.0")
    expect_active(tree, about)
    press("alt+o")
    poll("the About window to close", lambda: tree.window("Canterly v1.0") is None, timeout=5)
    expect_active(tree, race)

    log("- Ctrl+N, and the next races")
    checked = False
    for attempt in range(1, ATTEMPTS + 1):
        press("ctrl+n")
        poll("the race window to leave the screen", lambda: tree.window("And there off!") is None,
             timeout=5)
        race, status, odds1, odds2 = place_bet(tree, score)
        checked = greyed_play_again(tree, game, race, status)
        message, outcome = result_message(tree)
        if checked or attempt == ATTEMPTS:
            break
        log("  the race ended before the keys were through; once more")
        dismiss_result(tree, message)
        score = expect_settled(tree, race, status, score, outcome, odds1, odds2)
        expect_active(tree, race)
    check(checked, f"no race of {ATTEMPTS} lasted long enough to reach the greyed item")

    log("- Ctrl+Q in the result's message box")
    expect_active(tree, message)
    press("ctrl+q")
    expect_exit(game)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 64
    return run_game(os.path.abspath(sys.argv[1]), play)


if __name__ == "__main__":
    sys.exit(main())
