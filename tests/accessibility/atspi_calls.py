#!/usr/bin/python3
"""What any assistive technology may ask of the game through AT-SPI, beyond what a game needs:
every call answered at once, nothing frozen, padded or blocking.

Usage:
    atspi_calls.py CANTERLY

In a private session of tests/support/player.py (Xvfb and its accessibility bus):
  * the stake box's and then the score box's text: getTextAtOffset, getTextBeforeOffset and
    getTextAfterOffset for every boundary kind at every offset from -1 to past the end, with
    the caret, selections, character extents and attribute runs (Qt 6.4 offers no
    getStringAtOffset); each call must answer within player.py's AT-SPI timeout (2 s), and the game
    must still play a race afterwards;
  * InsertText at 0, at the end, at 10,000,000 and at 2^31 - 1: the game alive, the stake
    appended and within the box's limit, never padded; SetTextContents of a million characters
    cut to the limit;
  * Toggle on a horse's box with a stake above the score returns within a second, while the
    refusal is on screen; it stays there until the player closes it.

Exit status: 0 passed, 1 failed, 77 skipped (a tool missing).
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import player  # noqa: E402
from player import Failure, act, check, log, poll  # noqa: E402

STAKE_LIMIT = 500  # characters: the stake box's limit
REFUSAL = "You do not have enough money to bet that!"


def answered(game, what, call):
    """The call's answer; a call that fails or does not answer in time fails the test at once,
    as every call after it would wait for the same frozen program."""
    started = time.monotonic()
    try:
        result = call()
    except Exception as error:  # GLib's error for a D-Bus timeout or a vanished program
        raise Failure(f"{what}: no answer after {time.monotonic() - started:.1f} s ({error}); "
                      f"the program {'ended' if game.process.poll() is not None else 'runs'}")
    check(game.process.poll() is None, f"the program ended after {what}")
    return result


def query_every_offset(game, box, label):
    import pyatspi

    text = box.queryText()
    content = answered(game, f"{label}: getText", lambda: text.getText(0, -1))
    length = len(content)
    log(f"  {label}: {content!r}, offsets -1 ... {length + 1}")
    boundaries = {name: getattr(pyatspi, name) for name in (
        "TEXT_BOUNDARY_CHAR", "TEXT_BOUNDARY_WORD_START", "TEXT_BOUNDARY_WORD_END",
        "TEXT_BOUNDARY_SENTENCE_START", "TEXT_BOUNDARY_SENTENCE_END",
        "TEXT_BOUNDARY_LINE_START", "TEXT_BOUNDARY_LINE_END")}
    for offset in range(-1, length + 2):
        for name, boundary in boundaries.items():
            for query in ("getTextAtOffset", "getTextBeforeOffset", "getTextAfterOffset"):
                what = f"{label}: {query}({offset}, {name})"
                segment, start, end = answered(
                    game, what, lambda: getattr(text, query)(offset, boundary))
                if segment:
                    check(0 <= start < end <= length and content[start:end] == segment,
                          f"{what} gave {segment!r} from {start} to {end} of {content!r}")
        answered(game, f"{label}: getCharacterExtents({offset})",
                 lambda: text.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS))
        answered(game, f"{label}: getAttributeRun({offset})",
                 lambda: text.getAttributeRun(offset, True))
        answered(game, f"{label}: setCaretOffset({offset})", lambda: text.setCaretOffset(offset))
        answered(game, f"{label}: addSelection({offset})",
                 lambda: text.addSelection(offset, offset + 2))
        answered(game, f"{label}: getSelection(0)", lambda: text.getSelection(0))
        answered(game, f"{label}: removeSelection(0)", lambda: text.removeSelection(0))
        answered(game, f"{label}: caretOffset", lambda: text.caretOffset)
        answered(game, f"{label}: getOffsetAtPoint",
                 lambda: text.getOffsetAtPoint(0, 0, pyatspi.DESKTOP_COORDS))


def expect_stake(game, stake_box, wanted, what):
    text = answered(game, "the stake's text", lambda: game.text(stake_box))
    check(len(text) <= STAKE_LIMIT, f"after {what} the stake is {len(text)} characters long")
    check(text == wanted, f"after {what} the stake reads {text[:40]!r}"
                          f"{'...' if len(text) > 40 else ''} ({len(text)} characters), "
                          f"not {wanted!r}")


def edit_the_stake(game, stake_box):
    editable = stake_box.queryEditableText()
    for offset, wanted in ((0, "510"), (2, "105"), (3, "105"), (10_000_000, "105"),
                           (2**31 - 1, "105")):
        answered(game, "SetTextContents('10')", lambda: editable.setTextContents("10"))
        what = f"InsertText('5') at {offset}"
        log(f"  {what}")
        answered(game, what, lambda: editable.insertText(offset, "5", 1))
        expect_stake(game, stake_box, wanted, what)
    what = "SetTextContents of a million characters"
    answered(game, what, lambda: editable.setTextContents("7" * 1_000_000))
    expect_stake(game, stake_box, "7" * STAKE_LIMIT, what)
    answered(game, "SetTextContents('10')", lambda: editable.setTextContents("10"))


def toggle_a_refused_stake(game, form, stake_box, horse1):
    player.type_stake(game, form, stake_box, "1000", "action")
    log("  Toggle with a stake of 1000 out of 100")
    started = time.monotonic()
    answered(game, "Toggle on 'Horse 1 will win'", lambda: act(game, horse1, "Toggle"))
    took = time.monotonic() - started
    check(took < 1.0, f"Toggle took {took:.2f} s to return")
    message = game.wait_window(player.MESSAGE, "alert", timeout=10)
    texts = [acc.name for acc in game.walk(message) if game.role(acc) == "label" and acc.name]
    check(texts == [REFUSAL], f"the message box says {texts}, not {REFUSAL!r}")
    log(f"  Toggle returned in {took:.2f} s; the refusal is on screen")
    time.sleep(1.0)  # the player reads it: it stays until closed
    check(game.window(player.MESSAGE, "alert") is not None, "the refusal closed by itself")
    player.dismiss_result(game, message, "action")
    poll("the horse box to be unticked", lambda: not game.has(horse1, "checked"), timeout=5)
    check(game.window(player.RACE_WINDOW) is None, "the race window shows after a refused bet")
    player.type_stake(game, form, stake_box, "10", "action")


def play(game):
    form, stake_box, (horse1, _), _ = player.betting_form_ready(game, keyboard=False)
    log("- the stake box's text, every query at every offset")
    query_every_offset(game, stake_box, "the stake box")
    answered(game, "SetTextContents", lambda: stake_box.queryEditableText().setTextContents(
        "12 abc. Def"))
    query_every_offset(game, stake_box, "the stake box")

    log("- inserts anywhere")
    edit_the_stake(game, stake_box)

    log("- a refused stake by Toggle")
    toggle_a_refused_stake(game, form, stake_box, horse1)

    log("- a race, then the score box's text")
    race = player.play_race(game, how="action")
    query_every_offset(game, game.find(race.window, "text", "Your score"), "the score box")

    log("- File > Exit")
    player.choose(game, race.window, "File", "Exit", "action")
    player.expect_exit(game)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 64
    return player.run_game(os.path.abspath(sys.argv[1]), play, keyboard=False)


if __name__ == "__main__":
    sys.exit(main())
