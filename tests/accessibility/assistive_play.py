#!/usr/bin/python3
"""A whole game played through assistive actions alone: AT-SPI's Toggle, Press and Click.

Usage:
    assistive_play.py CANTERLY x11|wayland

Both run in a private session of tests/support/player.py with its accessibility bus.
x11 runs the program on its own Xvfb, as keyboard_play.py does. wayland runs it natively under
weston's headless compositor (QT_QPA_PLATFORM=wayland) in a private XDG_RUNTIME_DIR; no X server
runs there, and nothing gives a window the keyboard, so the game must be playable without it.

The actions are what a screen reader or a voice-control tool sends:
  * every window is a "frame" named by its caption;
  * Toggle on "Horse 1 will win" places the bet and starts the race, as a click does; the box
    is ticked only while the game holds the bet, and a second Toggle in the race changes nothing;
  * Press on the message box's OK, then the same checks of the race window's texts and the score
    as keyboard_play.py makes;
  * the menu items' Click: About (and Press on Done), Play again, a second race, and Exit, after
    which the program must end with status 0.

Exit status: 0 passed, 1 failed, 77 skipped (weston or Qt's Wayland plugin missing).
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import player  # noqa: E402
from player import act, check, log, poll  # noqa: E402


def expect_frame(game, window):
    check(game.role(window) == "frame",
          f"'{window.name}' is a {game.role(window)!r} to a screen reader, not a frame")
    return window


def frame(game, caption, timeout=player.GAME_TIMEOUT):
    return expect_frame(game, game.wait_window(caption, timeout=timeout))


def play_race(game, score_before):
    form, _, (horse1, horse2), odds = player.betting_form_ready(game, score_before,
                                                               keyboard=False)
    expect_frame(game, form)
    player.place_bet(game, form, horse1, "action")
    race = frame(game, player.RACE_WINDOW)
    poll("the betting window to leave the screen",
         lambda: game.window(player.BETTING_FORM) is None, timeout=player.STEP_TIMEOUT)
    check(game.has(horse1, "checked"), "Toggle placed the bet but the box is not ticked")
    # The hidden window's box: a second Toggle is no player's move and changes nothing.
    act(game, horse2, "Toggle", "Press", "Click")
    status = player.expect_race_shows_bet(game, race, 1, odds)
    check(not game.has(horse2, "checked"), "the second box is ticked during the race")

    message, outcome = player.result_message(game)
    check(player.score_value(game, race) == score_before,
          "the score changed before the message closed")
    player.dismiss_result(game, message, "action")
    return race, player.expect_settled(game, race, status, score_before, outcome, odds=odds)


def play(game):
    log("- race 1")
    race, score = play_race(game, "100")

    log("- Help > About")
    player.choose(game, race, "Help", "About", "action")
    about = frame(game, player.ABOUT, timeout=player.STEP_TIMEOUT)
    act(game, game.find(about, player.PUSH_BUTTON, "Done"), "Press", "Click")
    poll("the About window to close", lambda: game.window(player.ABOUT) is None, timeout=player.STEP_TIMEOUT)

    log("- File > Play again")
    play_again = game.find(race, "menu item", "Play again")
    poll("'Play again' to be enabled", lambda: game.has(play_again, "sensitive"), timeout=player.STEP_TIMEOUT)
    player.choose(game, race, "File", "Play again", "action")
    form = frame(game, player.BETTING_FORM, timeout=player.STEP_TIMEOUT)
    poll("the race window to leave the screen",
         lambda: game.window(player.RACE_WINDOW) is None, timeout=player.STEP_TIMEOUT)
    player.expect_unticked(game, form)

    log("- race 2")
    race, score = play_race(game, score)

    log("- File > Exit")
    player.choose(game, race, "File", "Exit", "action")
    player.expect_exit(game)


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("x11", "wayland"):
        print(__doc__, file=sys.stderr)
        return 64
    program, platform = os.path.abspath(sys.argv[1]), sys.argv[2]
    return player.run_game(program, play, wayland=platform == "wayland", keyboard=False)


if __name__ == "__main__":
    sys.exit(main())
