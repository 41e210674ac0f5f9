#!/usr/bin/python3
"""What a careless or hostile assistive client may send through AT-SPI: every call of every
interface that the game's objects expose, with the extreme arguments (offsets, ranges, points,
indices and lengths at INT_MIN, -1, 0, past the end, 10^8 and INT_MAX), each answered within
100 ms, and the game alive and playing afterwards.

Usage:
    extreme_calls.py CANTERLY

In a private session of tests/support/player.py (Xvfb and its accessibility bus), on every
object of the betting window, and after a race on every object of the race window:
  * Accessible: GetChildAtIndex, GetIndexInParent, GetRelationSet, GetState;
  * Component: Contains and GetAccessibleAtPoint at the corners of the coordinate space,
    GetExtents and GetPosition, in each kind of coordinates;
  * Action: GetName, GetDescription, GetKeyBinding and DoAction at indices that are none;
  * Value, Selection: every call at every extreme;
  * Text: GetRangeExtents, GetText, AddSelection and SetSelection over every pair of extreme
    offsets, and a range's extents those of the characters it holds that the text has; every call that takes an offset at each; GetOffsetAtPoint and GetBoundedRanges at
    the corners;
  * EditableText: InsertText at each offset with each length (the text then holds that one
    character more at most, nothing else), DeleteText, CutText and CopyText over the ranges,
    PasteText; the box's text put back after each.
A call may answer with an error; it must answer within the deadline (one more try for a call
that a loaded machine delayed: a call that loops takes as long again). The AT-SPI timeout
(2 s) is the watchdog for a call that never returns: the test fails at once, and the session
ends the busy program.

Exit status: 0 passed, 1 failed, 77 skipped (a tool missing).
"""

import itertools
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import player  # noqa: E402
from player import Failure, check, log  # noqa: E402

DEADLINE = 0.1  # seconds for one call
INT_MIN, INT_MAX = -2**31, 2**31 - 1
OFFSETS = (INT_MIN, -2, -1, 0, 1, 2, 10**8, INT_MAX - 1, INT_MAX)
INDICES = (INT_MIN, -1, 0, 1, 1000, INT_MAX)
COORDINATES = (INT_MIN, -1, 0, 1, INT_MAX)
POINTS = tuple(itertools.product(COORDINATES, COORDINATES))
COORD_TYPES = (0, 1, 2)  # screen, window, parent
BOUNDARIES = range(7)  # character ... line end
GRANULARITIES = range(5)  # character ... paragraph
NUMBERS = (float("nan"), float("inf"), float("-inf"), 1e308, -1e308, 0.0, 2.0**31)


class Calls:
    """Makes the calls, one at a time, each timed; counts them."""

    def __init__(self, game):
        self.game = game
        self.count = 0
        self.slowest = (0.0, "")

    def __call__(self, what, call):
        for attempt in (1, 2):
            started = time.monotonic()
            try:
                call()
            except Exception:  # an error is an answer too; a late one is caught below
                pass
            took = time.monotonic() - started
            check(self.game.process.poll() is None,
                  f"{what}: the program ended (status {self.game.process.returncode})")
            if took < DEADLINE:
                break
            log(f"  {what} took {took * 1000:.0f} ms (try {attempt})")
        check(took < DEADLINE, f"{what} took {took * 1000:.0f} ms, more than "
                               f"{DEADLINE * 1000:.0f} ms twice")
        self.count += 1
        if took > self.slowest[0]:
            self.slowest = (took, what)


def interfaces(acc):
    try:
        return set(acc.get_interfaces())
    except Exception:
        return set()


def accessible_calls(calls, acc, name):
    for index in INDICES:
        calls(f"{name}: GetChildAtIndex({index})", lambda: acc.getChildAtIndex(index))
    calls(f"{name}: GetIndexInParent", acc.getIndexInParent)
    calls(f"{name}: GetRelationSet", acc.getRelationSet)
    calls(f"{name}: GetState", acc.getState)


def component_calls(calls, acc, name):
    component = acc.queryComponent()
    for coord_type in COORD_TYPES:
        calls(f"{name}: GetExtents({coord_type})", lambda: component.getExtents(coord_type))
        calls(f"{name}: GetPosition({coord_type})", lambda: component.getPosition(coord_type))
        for x, y in POINTS:
            calls(f"{name}: Contains({x}, {y}, {coord_type})",
                  lambda: component.contains(x, y, coord_type))
            calls(f"{name}: GetAccessibleAtPoint({x}, {y}, {coord_type})",
                  lambda: component.getAccessibleAtPoint(x, y, coord_type))
    calls(f"{name}: GetSize", component.getSize)


def action_calls(calls, acc, name):
    action = acc.queryAction()
    count = action.nActions
    for index in (INT_MIN, -1, count, count + 1, INT_MAX):  # no action: DoAction does nothing
        for call in ("getName", "getDescription", "getKeyBinding", "doAction"):
            calls(f"{name}: {call}({index})", lambda: getattr(action, call)(index))


def value_calls(calls, acc, name):
    value = acc.queryValue()
    before = value.currentValue
    for number in NUMBERS:
        calls(f"{name}: SetCurrentValue({number})",
              lambda: setattr(value, "currentValue", number))
    for read in ("currentValue", "minimumValue", "maximumValue", "minimumIncrement"):
        calls(f"{name}: {read}", lambda: getattr(value, read))
    value.currentValue = before


def selection_calls(calls, acc, name):
    selection = acc.querySelection()
    for index in INDICES:
        for call in ("getSelectedChild", "isChildSelected", "deselectSelectedChild",
                     "deselectChild"):
            calls(f"{name}: {call}({index})", lambda: getattr(selection, call)(index))


def union(rectangles):
    """The smallest rectangle (x, y, width, height) that holds the non-empty ones."""
    held = [r for r in rectangles if r[2] > 0 and r[3] > 0]
    if not held:
        return None
    left, top = min(r[0] for r in held), min(r[1] for r in held)
    right, bottom = max(r[0] + r[2] for r in held), max(r[1] + r[3] for r in held)
    return (left, top, right - left, bottom - top)


def expect_range_extents(acc, name):
    """A range's extents are those of the characters it holds that the text has: the whole
    text's for (0, -1), (0, 10^8) and (INT_MIN, INT_MAX); nothing for a range past the end."""
    text = acc.queryText()
    length = len(text.getText(0, -1))
    for coord_type in (0, 1):  # Qt 6.4 tells a character's place in screen and window terms only
        extents = [tuple(text.getCharacterExtents(i, coord_type)) for i in range(length)]
        whole = union(extents)
        for start, end in ((0, -1), (0, length), (0, 10**8), (INT_MIN, INT_MAX), (-1, -1)):
            got = tuple(text.getRangeExtents(start, end, coord_type))
            if whole is not None:
                check(got == whole, f"{name}: GetRangeExtents({start}, {end}, {coord_type}) is "
                                    f"{got}, not the characters' {whole}")
        if length > 1 and union(extents[:1]) is not None:
            got = tuple(text.getRangeExtents(0, 1, coord_type))
            check(got == union(extents[:1]), f"{name}: GetRangeExtents(0, 1, {coord_type}) is "
                                             f"{got}, not the first character's {extents[0]}")
        got = tuple(text.getRangeExtents(length, INT_MAX, coord_type))
        check(got[2:] == (0, 0), f"{name}: GetRangeExtents({length}, {INT_MAX}) is {got}")


def text_calls(calls, acc, name):
    text = acc.queryText()
    for start, end in itertools.product(OFFSETS, OFFSETS):
        for coord_type in COORD_TYPES:
            calls(f"{name}: GetRangeExtents({start}, {end}, {coord_type})",
                  lambda: text.getRangeExtents(start, end, coord_type))
        calls(f"{name}: GetText({start}, {end})", lambda: text.getText(start, end))
        calls(f"{name}: AddSelection({start}, {end})", lambda: text.addSelection(start, end))
        for number in (INT_MIN, -1, 0, INT_MAX):
            calls(f"{name}: SetSelection({number}, {start}, {end})",
                  lambda: text.setSelection(number, start, end))
        calls(f"{name}: ScrollSubstringTo({start}, {end})",
              lambda: text.scrollSubstringTo(start, end, 0))
    for offset in OFFSETS:
        for boundary in BOUNDARIES:
            for call in ("getTextAtOffset", "getTextBeforeOffset", "getTextAfterOffset"):
                calls(f"{name}: {call}({offset}, {boundary})",
                      lambda: getattr(text, call)(offset, boundary))
        for granularity in GRANULARITIES:
            calls(f"{name}: GetStringAtOffset({offset}, {granularity})",
                  lambda: text.getStringAtOffset(offset, granularity))
        for coord_type in COORD_TYPES:
            calls(f"{name}: GetCharacterExtents({offset}, {coord_type})",
                  lambda: text.getCharacterExtents(offset, coord_type))
        calls(f"{name}: GetCharacterAtOffset({offset})", lambda: text.getCharacterAtOffset(offset))
        calls(f"{name}: GetAttributeRun({offset})", lambda: text.getAttributeRun(offset, True))
        calls(f"{name}: GetAttributes({offset})", lambda: text.getAttributes(offset))
        calls(f"{name}: GetAttributeValue({offset})",
              lambda: text.getAttributeValue(offset, "fg-color"))
        calls(f"{name}: SetCaretOffset({offset})", lambda: text.setCaretOffset(offset))
        calls(f"{name}: GetSelection({offset})", lambda: text.getSelection(offset))
        calls(f"{name}: RemoveSelection({offset})", lambda: text.removeSelection(offset))
    for x, y in POINTS:
        for coord_type in COORD_TYPES:
            calls(f"{name}: GetOffsetAtPoint({x}, {y}, {coord_type})",
                  lambda: text.getOffsetAtPoint(x, y, coord_type))
    for x, y in POINTS:
        calls(f"{name}: GetBoundedRanges({x}, {y}, {INT_MAX}, {INT_MAX})",
              lambda: text.getBoundedRanges(x, y, INT_MAX, INT_MAX, 0, 0, 0))
    calls(f"{name}: GetNSelections", text.getNSelections)
    calls(f"{name}: characterCount", lambda: text.characterCount)
    expect_range_extents(acc, name)


def editable_text_calls(calls, acc, name):
    editable = acc.queryEditableText()
    before = acc.queryText().getText(0, -1)

    def restore():
        calls(f"{name}: SetTextContents({before!r})", lambda: editable.setTextContents(before))

    text = acc.queryText()
    for offset in OFFSETS:
        for length in (INT_MIN, -1, 0, 1, 10**8, INT_MAX):
            what = f"{name}: InsertText({offset}, '5', {length})"
            calls(what, lambda: editable.insertText(offset, "5", length))
            after = text.getText(0, -1)
            check(len(after) <= len(before) + 1 and set(after) <= set(before) | {"5"},
                  f"after {what} the text reads {after[:40]!r} ({len(after)} characters)")
            restore()
        calls(f"{name}: PasteText({offset})", lambda: editable.pasteText(offset))
        restore()
    for start, end in itertools.product(OFFSETS, OFFSETS):
        for call in ("copyText", "cutText", "deleteText"):
            calls(f"{name}: {call}({start}, {end})",
                  lambda: getattr(editable, call)(start, end))
            restore()
    check(acc.queryText().getText(0, -1) == before,
          f"{name} reads {acc.queryText().getText(0, -1)!r} after the edits, not {before!r}")


# By the interface's name in GetInterfaces: what to call on an object that has it.
TABLES = {
    "Accessible": accessible_calls,
    "Component": component_calls,
    "Action": action_calls,
    "Value": value_calls,
    "Selection": selection_calls,
    "Text": text_calls,
    "EditableText": editable_text_calls,
}


def every_call_on(game, window):
    calls = Calls(game)
    seen = set()
    for acc in game.walk(window):
        name = f"{game.role(acc)} {acc.name!r}"
        offered = interfaces(acc)
        for interface in sorted(offered & TABLES.keys()):
            TABLES[interface](calls, acc, name)
        seen |= offered
    took, what = calls.slowest
    log(f"  {calls.count} calls over {', '.join(sorted(seen))}; the slowest {what}, "
        f"{took * 1000:.1f} ms")
    check({"Text", "EditableText", "Action", "Component"} <= seen,
          f"the window offers only {sorted(seen)}")


def play(game):
    form, stake_box, _, _ = player.betting_form_ready(game, keyboard=False)
    log("- every call on every object of the betting window")
    every_call_on(game, form)
    check(game.text(stake_box) == "10", f"the stake reads {game.text(stake_box)!r}, not '10'")

    log("- a race, then every call on every object of the race window")
    race = player.play_race(game, how="action")
    every_call_on(game, race.window)

    log("- File > Play again, another race, and File > Exit")
    play_again = game.find(race.window, "menu item", "Play again")
    player.poll("'Play again' to be enabled", lambda: game.has(play_again, "sensitive"),
                timeout=player.STEP_TIMEOUT)
    player.choose(game, race.window, "File", "Play again", "action")
    race = player.play_race(game, score=race.score, how="action")
    player.choose(game, race.window, "File", "Exit", "action")
    player.expect_exit(game)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 64
    try:
        return player.run_game(os.path.abspath(sys.argv[1]), play, keyboard=False)
    except Failure as failure:  # raised outside the game's session
        print(f"FAILED: {failure}")
        return 1


if __name__ == "__main__":
    sys.exit(main())
