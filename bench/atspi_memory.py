#!/usr/bin/python3
"""The game's memory over many races while an assistive technology reads its windows.

    bench/atspi_memory.py CANTERLY [--races N] [--every K] [--no-reader]

Plays N races (default 200), a stake of 2 each, through AT-SPI actions in a private session of
tests/support/player.py and, as a screen reader does, reads every object of every window on
screen after each step of a race (role, name, description, states, text, extents, the children
of menus included), listening to the object, window and focus events meanwhile. Prints the program's resident memory (VmRSS, kB) after the first race and
every K races (default 20), then the growth per race from the first race's figure on, by a
least-squares line through the samples. --no-reader plays the same races without the reading
between the steps. Nothing is asserted: the figures are to be read, not checked.
"""

import argparse
import os
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "support"))
import player  # noqa: E402


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def listen():
    """Asks for the events a screen reader listens to, so that the program sends them."""
    import pyatspi

    pyatspi.Registry.registerEventListener(lambda event: None, "object:", "window:", "focus:")


def take_events():
    from gi.repository import GLib

    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def read_everything(game):
    """What a screen reader asks of each object it meets, after the events that came."""
    import pyatspi

    take_events()
    for window in game.windows():
        if window is None:
            continue
        for acc in game.walk(window):
            try:
                acc.name, acc.description, game.role(acc), game.states(acc)
                acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                if "Text" in pyatspi.listInterfaces(acc):
                    text = acc.queryText()
                    text.getText(0, -1), text.caretOffset
                    text.getTextAtOffset(text.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)
                    text.getAttributeRun(text.caretOffset, True)
            except Exception:  # an object gone meanwhile, as a message box after its OK
                pass


def slope(points):
    n = len(points)
    if n < 2:
        return 0.0
    mean_x = sum(x for x, _ in points) / n
    mean_y = sum(y for _, y in points) / n
    var = sum((x - mean_x) ** 2 for x, _ in points)
    return sum((x - mean_x) * (y - mean_y) for x, y in points) / var if var else 0.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("--races", type=int, default=200)
    parser.add_argument("--every", type=int, default=20)
    parser.add_argument("--no-reader", action="store_true")
    args = parser.parse_args()
    samples = []

    def play(game):
        reading = not args.no_reader
        if reading:
            listen()
        score = "100"
        race = None
        for number in range(1, args.races + 1):
            if race is not None:
                player.choose(game, race.window, "File", "Play again", "action")
            if reading:
                read_everything(game)
            # A stake of 2 out of 100 keeps the game going for hundreds of races, and no payout
            # comes to half a cent (player.py rounds halves as binary floats do).
            race = player.play_race(game, score, stake="2", how="action")
            score = race.score
            if reading:
                read_everything(game)
            if number == 1 or number % args.every == 0 or number == args.races:
                rss = resident_kb(game.process.pid)
                samples.append((number, rss))
                print(f"race {number:4d}: {rss} kB", flush=True)
        player.choose(game, race.window, "File", "Exit", "action")
        player.expect_exit(game)

    status = player.run_game(os.path.abspath(args.program), play, keyboard=False)
    if len(samples) >= 2:
        first, last = samples[0][1], samples[-1][1]
        print(f"{'without' if args.no_reader else 'with'} a reader: {first} kB after race 1, "
              f"{last} kB after race {samples[-1][0]}; "
              f"{slope(samples) * 1024:.0f} bytes a race (least squares)")
    return status


if __name__ == "__main__":
    sys.exit(main())
