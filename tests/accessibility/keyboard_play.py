#!/usr/bin/python3
"""Canterly as a screen reader user meets it: names and live texts through AT-SPI, play by keyboard.

Usage:
    keyboard_play.py CANTERLY

Starts a private X server, session bus and accessibility bus (tests/support/player.py)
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

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import player  # noqa: E402
from player import check, log, poll, press  # noqa: E402

# Roles a player reads or operates; each of them must say what it is for.
CONTROL_ROLES = {"check box", player.PUSH_BUTTON, "text", "image", "menu item", "radio button",
                 "combo box", "spin button", "slider", "toggle button"}


def check_names(game, window, expected):
    """Every control that is on screen has a name; the expected (role, name) pairs are there."""
    log(f"- names in '{window.name}'")
    unnamed = []
    present = set()
    for acc in game.walk(window):
        role = game.role(acc)
        present.add((role, acc.name))
        on_screen = game.has(acc, "showing")
        if on_screen and (role in CONTROL_ROLES or game.has(acc, "focusable")) and not acc.name.strip():
            unnamed.append(f"{role} at {game.extents(acc)}")
    check(not unnamed, f"controls without a name in '{window.name}': {unnamed}\n"
                       f"{game.describe(window)}")
    missing = [pair for pair in expected if pair not in present]
    check(not missing, f"missing in '{window.name}': {missing}\n{game.describe(window)}")


def play_race(game, score_before):
    """From the betting window on screen to the settled race: returns the race window and the
    score. The program itself puts the keyboard on "Horse 1 will win" and on the message's OK."""
    form, stake, (horse1, _), odds = player.betting_form_ready(game, score_before)
    check(not game.has(horse1, "checked"), "'Horse 1 will win' is ticked before the bet")
    check(game.text(stake) == "10", f"the stake box holds {game.text(stake)!r}, not 10")

    player.expect_active(game, form)
    poll("'Horse 1 will win' to have the keyboard focus", lambda: game.has(horse1, "focused"),
         timeout=player.STEP_TIMEOUT)
    press("space")

    race = game.wait_window(player.RACE_WINDOW)
    player.mapped_window(player.RACE_WINDOW)
    check(game.has(horse1, "checked"), "Space did not tick 'Horse 1 will win'")
    # The race window takes the keyboard as it comes up, until the result's message box does.
    poll("the race window to become the active window",
         lambda: game.has(race, "active") or game.window(player.MESSAGE, "alert"), timeout=player.STEP_TIMEOUT)
    check(game.window(player.BETTING_FORM) is None,
          "the betting window stays on screen in the race")
    status = player.expect_race_shows_bet(game, race, 1, odds)

    message, outcome = player.result_message(game)
    ok = game.find(message, player.PUSH_BUTTON, "OK")
    check(game.has(ok, "focused"), "the message box's OK button does not have the focus")
    check_names(game, message, [(player.PUSH_BUTTON, "OK")])
    check(status.name == "Racing", "the status left 'Racing' before the message was dismissed")
    check(player.score_value(game, race) == score_before,
          "the score changed before the message closed")
    player.dismiss_result(game, message)

    return race, player.expect_settled(game, race, status, score_before, outcome, odds=odds)


def play(game):
    form = game.wait_window(player.BETTING_FORM, timeout=20)
    check(game.window(player.RACE_WINDOW) is None, "the race window is on screen before a bet")
    check_names(game, form, [
        ("label", "What is going to happen?"), ("label", "Odds for the horse"),
        ("label", "Place your Bet:"), ("label", "Out of 100"),
        ("check box", "Horse 1 will win"), ("check box", "Horse 2 will win"),
        ("text", "Place your Bet:"), ("panel", "Place your bet"),
    ])

    log("- race 1, from the keyboard")
    race, score = play_race(game, "100")
    check_names(game, race, [
        ("label", "Status:"), ("label", "Horse1:"), ("label", "Horse2:"),
        ("label", "Finish Line:"), ("label", "Your bet:"), ("label", "Odds"),
        ("label", "What happened:"), ("label", "Your score"),
        ("image", "Horse 1"), ("image", "Horse 2"), ("text", "Your score"),
        ("menu item", "File"), ("menu item", "Help"), ("menu item", "Exit"),
        ("menu item", "Play again"), ("menu item", "About"),
    ])

    log("- Help > About, from the keyboard")
    player.choose(game, race, "Help", "About")
    about = game.wait_window(player.ABOUT, timeout=player.STEP_TIMEOUT)
    check_names(game, about, [
        ("label", "Canterly v1.0"),
        ("label", "This program was made by Orvandel.  I hope you enjoy my program."),
        ("label", "Send your comments to:"), ("label", "Enjoy!"), (player.PUSH_BUTTON, "Done"),
    ])
    # The About window comes up without the focus; a window manager gives it the focus.
    player.focus_like_a_window_manager(game, about)
    done = game.find(about, player.PUSH_BUTTON, "Done")
    poll("'Done' to have the keyboard focus", lambda: game.has(done, "focused"), timeout=player.STEP_TIMEOUT)
    press("space")
    poll("the About window to close", lambda: game.window(player.ABOUT) is None, timeout=player.STEP_TIMEOUT)

    log("- File > Play again, from the keyboard")
    play_again = game.find(race, "menu item", "Play again")
    poll("'Play again' to be enabled", lambda: game.has(play_again, "sensitive"), timeout=player.STEP_TIMEOUT)
    player.choose(game, race, "File", "Play again")
    form = game.wait_window(player.BETTING_FORM, timeout=player.STEP_TIMEOUT)
    poll("the race window to leave the screen",
         lambda: game.window(player.RACE_WINDOW) is None, timeout=player.STEP_TIMEOUT)
    player.expect_unticked(game, form)

    log("- race 2, from the keyboard")
    race, score = play_race(game, score)

    log("- File > Exit, from the keyboard")
    player.choose(game, race, "File", "Exit")
    player.expect_exit(game)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 64
    return player.run_game(os.path.abspath(sys.argv[1]), play)


if __name__ == "__main__":
    sys.exit(main())
