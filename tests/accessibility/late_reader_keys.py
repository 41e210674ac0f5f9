#!/usr/bin/python3
"""Alt+I opens the File menu for good while a screen reader answers for each key late.

Usage:
    late_reader_keys.py CANTERLY
    late_reader_keys.py --listen SECONDS      (the reader's stand-in, started by the test)

Qt's AT-SPI bridge holds each key back until the screen readers' keystroke listeners have
answered for it, but runs the menu bar's Alt+I at once, from the key itself; a reader busy with
a race (Orca 43) answers for the Alt after the menu opened. The test stands in for that reader:
a client of the accessibility bus whose synchronous keystroke listener takes 0.3 s over every
key, as a busy Orca does, and lets every key through. Then, under a bare X server, keys through
XTEST only, during a race:
  * Alt+I opens the File menu, and a second later it is still open with "Exit" highlighted;
  * Escape closes it;
  * Alt+I opens it again, and Alt pressed alone then closes it, as it does without a reader;
  * Alt alone outside a menu still takes the keyboard to the menu bar, Escape leaves it;
should a race end before the keys are through, the next race tries again. Ctrl+Q in the
result's message box ends the game with status 0.

Exit status: 0 passed, 1 failed, 77 skipped because a tool it needs is not installed.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import player  # noqa: E402
from player import check, log, poll, press  # noqa: E402

ANSWER_SECONDS = 0.3  # how long the stand-in takes over each key: a busy Orca 43's
ATTEMPTS = 4  # races in which to try, should races end before the keys are through
LISTENING = "listening"  # the stand-in's line once its listener is registered


def listen(seconds):
    """The reader's stand-in: a synchronous keystroke listener for every key under every
    modifier, as Orca 43 registers, that answers "not mine" after `seconds`, each key written
    to its log. Qt's bridge asks the listeners about keys only while some client listens for
    events too, as every screen reader does: so does this one, for the focus."""
    import pyatspi

    def answer_late(event):
        print(f"{time.monotonic():.3f} {event.type.value_nick} {event.event_string!r}",
              flush=True)
        time.sleep(seconds)
        return False

    pyatspi.Registry.registerKeystrokeListener(
        answer_late, mask=list(range(256)),
        kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT), synchronous=True,
        preemptive=True)
    pyatspi.Registry.registerEventListener(lambda event: None, "object:state-changed:focused")
    print(LISTENING, flush=True)
    pyatspi.Registry.start()
    return 0


def start_slow_reader(session):
    reader = session.launch("slow-reader", [sys.executable, os.path.abspath(__file__),
                                            "--listen", str(ANSWER_SECONDS)])
    poll("the stand-in reader to listen for keys",
         lambda: (check(reader.poll() is None, "the stand-in reader ended:\n"
                                               f"{session.log_tail('slow-reader')}")
                  or LISTENING in session.log_tail("slow-reader")),
         timeout=player.STEP_TIMEOUT)


def file_menu(game, race):
    """The File menu's popup, open or not, and its item "Exit"."""
    item = game.find(race, "menu item", "File")
    popup = next(acc for acc in game.walk(item) if game.role(acc) == "popup menu")
    return popup, game.find(popup, "menu item", "Exit")


def race_over(game, status):
    return game.window(player.MESSAGE, "alert") is not None or status.name != "Racing"


def expect_menu_closed(game, popup, status, why):
    poll(f"the File menu to close on {why}",
         lambda: not game.has(popup, "showing") or race_over(game, status),
         timeout=player.STEP_TIMEOUT)


def alt_i_opens_the_menu(game, race, status):
    """Alt+I in the race window, which has the keyboard: the File menu is still open a second
    later, with "Exit" highlighted. Returns the menu, or None when the race ended first."""
    popup, exit_item = file_menu(game, race)
    check(not game.has(popup, "showing"), "the File menu is open before Alt+I")
    press("alt+i")
    # The menu closes again as soon as the late Alt comes, well within the second: there is no
    # moment to wait for but the time for it to go wrong.
    time.sleep(1.0)
    if race_over(game, status):
        return None
    check(game.has(popup, "showing"), "the File menu that Alt+I opened is not open a second "
                                      "later")
    check(game.has(exit_item, "focused"), "the File menu is open but 'Exit' is not highlighted")
    log("  open a second after Alt+I, 'Exit' highlighted")
    return popup


def menu_keys(game, race, status):
    """The menu's keys while the race runs; True once checked, False when the race ended
    before they were through (the result closes the menu and takes the keyboard)."""
    player.expect_active(game, race)
    for key, closer in (("Escape", "Escape"), ("alt", "Alt pressed alone")):
        popup = alt_i_opens_the_menu(game, race, status)
        if popup is None:
            return False
        press(key)
        expect_menu_closed(game, popup, status, closer)
        if race_over(game, status):
            return False
        log(f"  closed by {closer}")

    file_item = game.find(race, "menu item", "File")
    press("alt")
    poll("Alt alone to take the keyboard to the menu bar's File",
         lambda: game.has(file_item, "focused") or race_over(game, status),
         timeout=player.STEP_TIMEOUT)
    if race_over(game, status):
        return False
    log("  Alt alone takes the keyboard to the menu bar")
    press("Escape")
    poll("Escape to take the keyboard from the menu bar",
         lambda: not game.has(file_item, "focused") or race_over(game, status),
         timeout=player.STEP_TIMEOUT)
    return not race_over(game, status)


def play(game):
    _race, message = player.keys_during_a_race(
        game, "100", lambda race, status: menu_keys(game, race, status), "the menu's keys",
        attempts=ATTEMPTS)

    log("- Ctrl+Q in the result's message box")
    player.expect_active(game, message)
    press("ctrl+q")
    player.expect_exit(game)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--listen":
        return listen(float(sys.argv[2]))
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 64
    return player.run_game(os.path.abspath(sys.argv[1]), play, prepare=start_slow_reader)


if __name__ == "__main__":
    sys.exit(main())
