#!/usr/bin/python3
"""A whole game played through assistive actions alone: AT-SPI's Toggle, Press and Click.

Usage:
    assistive_play.py CANTERLY x11|wayland

Both run in a private session of tests/support/headless_session.py with its accessibility bus.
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

import glob
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import atspi_play as player  # noqa: E402
from atspi_play import Failure, check, log, poll  # noqa: E402

SKIPPED = 77
QT_WAYLAND_PLUGIN = "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so"


def act(tree, acc, *names):
    """Runs the first of the named AT-SPI actions that the object offers."""
    action = acc.queryAction()
    offered = [action.getName(i) for i in range(action.nActions)]
    for name in names:
        if name in offered:
            log(f"  {name} on {tree.role(acc)} {acc.name!r}")
            check(action.doAction(offered.index(name)), f"{name} on {acc.name!r} failed")
            return
    raise Failure(f"{tree.role(acc)} {acc.name!r} offers {offered}, none of {list(names)}")


def expect_frame(tree, window):
    check(tree.role(window) == "frame",
          f"'{window.name}' is a {tree.role(window)!r} to a screen reader, not a frame")
    return window


def frame(tree, caption, timeout=player.GAME_TIMEOUT):
    return expect_frame(tree, poll(f"the window '{caption}' on screen",
                                   lambda: tree.window(caption), timeout=timeout))


def play_race(tree, score_before):
    form, _, horse1, (odds1, odds2) = player.betting_form_ready(tree, score_before,
                                                               keyboard=False)
    expect_frame(tree, form)
    horse2 = tree.find(form, "check box", "Horse 2 will win")
    check(not tree.has(horse1, "checked"), "'Horse 1 will win' is ticked before the bet")

    act(tree, horse1, "Toggle", "Press", "Click")
    race = frame(tree, "And there off!")
    poll("the betting window to leave the screen", lambda: tree.window("Betting form") is None,
         timeout=5)
    check(tree.has(horse1, "checked"), "Toggle placed the bet but the box is not ticked")
    # The hidden window's box: a second Toggle is no player's move and changes nothing.
    act(tree, horse2, "Toggle", "Press", "Click")
    status = player.expect_race_shows_bet(tree, race, odds1, odds2)
    check(not tree.has(horse2, "checked"), "the second box is ticked during the race")

    message, outcome = player.result_message(tree)
    check(player.score_value(tree, race) == score_before, "the score changed before the message closed")
    act(tree, tree.find(message, "push button", "OK"), "Press", "Click")
    player.expect_message_closed(tree)

    return race, player.expect_settled(tree, race, status, score_before, outcome, odds1, odds2)


def play(tree, game):
    log("- race 1")
    race, score = play_race(tree, "100")

    log("- Help > About")
    act(tree, tree.find(race, "menu item", "About"), "Click", "Press")
    about = frame(tree, "Canterly v1.0", timeout=5)
    act(tree, tree.find(about, "push button", "Done"), "Press", "Click")
    poll("the About window to close", lambda: tree.window("Canterly v1.0") is None, timeout=5)

    log("- File > Play again")
    play_again = tree.find(race, "menu item", "Play again")
    poll("'Play again' to be enabled", lambda: tree.has(play_again, "sensitive"), timeout=5)
    act(tree, play_again, "Click", "Press")
    form = frame(tree, "Betting form", timeout=5)
    poll("the race window to leave the screen", lambda: tree.window("And there off!") is None,
         timeout=5)
    player.expect_unticked(tree, form)

    log("- race 2")
    race, score = play_race(tree, score)

    log("- File > Exit")
    act(tree, tree.find(race, "menu item", "Exit"), "Click", "Press")
    player.expect_exit(game)


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("x11", "wayland"):
        print(__doc__, file=sys.stderr)
        return 64
    program, platform = os.path.abspath(sys.argv[1]), sys.argv[2]
    # weston and its headless backend are the session's to look for.
    if platform == "wayland" and not glob.glob(QT_WAYLAND_PLUGIN):
        print("skipped: needs Qt's Wayland plugin (Debian package qt6-wayland)")
        return SKIPPED
    return player.run_game(program, play, wayland=platform == "wayland", keyboard=False)


if __name__ == "__main__":
    sys.exit(main())
