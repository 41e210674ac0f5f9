#!/usr/bin/python3
"""Where assistive technologies are told the windows and controls stand, at a scale.

Usage:
    extents_at_scale.py CANTERLY CASE

CASE is one row of SCALES: the scale, by QT_SCALE_FACTOR or by the X resource Xft.dpi. In a
private session (tests/support/player.py) it plays one race by the pointer and opens About,
and on every window that comes up (the betting window, the race window, the result's message,
the menus, About) checks what AT-SPI reports against the X server:
  * the window's extents are its X geometry, exactly: neither Qt's logical pixels nor scaled
    twice, by Qt's bridge and by the game;
  * the focused control lies inside them, is the object AT-SPI finds at its middle, contains
    its middle and not the pixel beside its right edge;
  * the stake box's characters lie inside the box, in order, each found at its own place.
Every click is aimed by the reported extents alone, so each lands where the pointer is only if
they are the X server's pixels.

Exit status: 0 passed, 1 failed, 77 skipped because a tool it needs is missing.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import player  # noqa: E402
from player import check, log, poll  # noqa: E402

# case: (environment, X resources, the scale)
SCALES = {
    "1": ({}, None, 1),
    "1.5": ({"QT_SCALE_FACTOR": "1.5"}, None, 1.5),
    "2": ({"QT_SCALE_FACTOR": "2"}, None, 2),
    "dpi144": ({}, "Xft.dpi: 144", 1.5),
    "dpi192": ({}, "Xft.dpi: 192", 2),
}
SCALE = 1


def x_geometry(window_id):
    """(x, y, width, height) of the X window, as the X server has it."""
    fields = dict(line.split("=", 1) for line in
                  player.xdotool("getwindowgeometry", "--shell", window_id).split())
    return tuple(int(fields[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))


def check_window(game, window):
    """The window's extents against the X geometry of its X window."""
    reported = game.extents(window)
    actual = x_geometry(player.mapped_window(window.name))
    if SCALE != 1 and reported != actual:
        for factor, what in ((1 / SCALE, "in Qt's logical pixels"), (SCALE, "scaled twice")):
            if all(abs(r - a * factor) <= 1 for r, a in zip(reported[2:], actual[2:])):
                check(False, f"'{window.name}' is reported {what} at {reported}, X has it at {actual}")
    check(reported == actual,
          f"'{window.name}' is reported at {reported}, X has it at {actual}")
    log(f"  '{window.name}' at {reported}, as X has it")
    return reported


def check_popup(game, popup):
    """A menu's window is untitled: one of the program's visible X windows must be exactly
    where the popup menu is reported."""
    reported = game.extents(popup)
    ids = player.xdotool("search", "--all", "--onlyvisible", "--pid", str(game.process.pid),
                         "--name", "").split()
    places = [x_geometry(window_id) for window_id in ids]
    check(reported in places,
          f"the menu '{popup.name}' is reported at {reported}; the program's X windows: {places}")
    log(f"  the menu '{popup.name}' at {reported}, as X has it")


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return w > 0 and h > 0 and ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh


def same(game, a, b):
    return (a is not None and b is not None and game.role(a) == game.role(b)
            and a.name == b.name and game.extents(a) == game.extents(b))


def check_focused(game, window, place):
    """The control that has the keyboard focus, as a magnifier that follows it finds it."""
    focused = poll(f"a control of '{window.name}' with the keyboard focus",
                   lambda: next((acc for acc in game.walk(window) if acc is not window
                                 and game.has(acc, "focused")), None), timeout=player.STEP_TIMEOUT)
    extents = game.extents(focused)
    what = f"the focused {game.role(focused)} {focused.name!r} at {extents}"
    check(inside(extents, place), f"{what} is not inside its window at {place}")
    x, y, w, h = extents
    middle = (x + w // 2, y + h // 2)
    coords = game.pyatspi.DESKTOP_COORDS
    found = window.queryComponent().getAccessibleAtPoint(*middle, coords)
    check(same(game, found, focused),
          f"at the middle of {what} AT-SPI finds "
          f"{found and (game.role(found), found.name, game.extents(found))}")
    component = focused.queryComponent()
    check(component.contains(*middle, coords), f"{what} does not contain its middle")
    check(not component.contains(x + w, middle[1], coords),
          f"{what} contains the pixel beside its right edge")
    log(f"  {what}: inside its window, found at its middle")


def check_characters(game, box):
    """The stake box's characters: inside the box, left to right, each found where it is."""
    text = box.queryText()
    coords = game.pyatspi.DESKTOP_COORDS
    place = game.extents(box)
    right = place[0]
    check(text.characterCount > 0, "the stake box is empty")
    for offset in range(text.characterCount):
        x, y, w, h = text.getCharacterExtents(offset, coords)
        where = f"character {offset} of the stake box at {(x, y, w, h)}"
        check(inside((x, y, w, h), place), f"{where} is not inside the box at {place}")
        check(x >= right, f"{where} starts left of the character before it, which ends at {right}")
        right = x + w
        found = text.getOffsetAtPoint(x + w // 4, y + h // 2, coords)
        check(found == offset, f"at the left of {where} AT-SPI finds offset {found}")
    log(f"  the stake box's {text.characterCount} characters inside it at {place}, in order")


def play(game):
    form, stake, boxes, _ = player.betting_form_ready(game)
    check_focused(game, form, check_window(game, form))
    check_characters(game, stake)
    player.type_stake(game, form, stake, "20", how="pointer")  # the click gives it the focus
    check_focused(game, form, game.extents(form))
    check_characters(game, stake)
    player.place_bet(game, form, boxes[0], how="pointer")
    race = game.wait_window(player.RACE_WINDOW)
    check_focused(game, race, check_window(game, race))
    message, _ = player.result_message(game)
    check_focused(game, message, check_window(game, message))
    player.dismiss_result(game, message, how="pointer")
    for menu, item in (("Help", "About"), ):
        popup = player.open_menu(game, race, menu, how="pointer")
        check_popup(game, popup)
        player.click(game, game.find(popup, "menu item", item))
    about = game.wait_window(player.ABOUT, timeout=player.STEP_TIMEOUT)
    check_focused(game, about, check_window(game, about))
    player.click(game, game.find(about, player.PUSH_BUTTON))
    poll("the About window to close", lambda: game.window(player.ABOUT) is None, timeout=player.STEP_TIMEOUT)
    popup = player.open_menu(game, race, "File", how="pointer")
    check_popup(game, popup)
    player.click(game, game.find(popup, "menu item", "Exit"))
    player.expect_exit(game)


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in SCALES:
        print(__doc__, file=sys.stderr)
        return 64
    global SCALE
    env, resources, SCALE = SCALES[sys.argv[2]]
    prepare = (lambda session: player.load_x_resources(session, resources)) if resources else None
    return player.run_game(os.path.abspath(sys.argv[1]), play, env=env, prepare=prepare,
                           screen="1920x1200x24")


if __name__ == "__main__":
    sys.exit(main())
