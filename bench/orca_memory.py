#!/usr/bin/python3
"""The game's memory over many races played by keys while Orca reads it, and without Orca.

    bench/orca_memory.py CANTERLY [--races N] [--every K] [--no-reader | --by-actions]

Plays N races (default 150) by xdotool keys as a blind player would: in the betting window Tab
twice to the stake, a stake of 1, back to horse 1 and Space; Return on the result's message;
Ctrl+N. Each wait is for a window mapped or gone (xdotool), so that nothing but Orca reads the
program. Orca runs as tests/accessibility/orca_play.py starts it (a user of its own when run as
root, speech-dispatcher's generic module writing to a file, a private session); --no-reader
plays the same races in a private session without Orca or the accessibility switch;
--by-actions plays them under Orca through AT-SPI actions as tests/support/player.py does (a
stake of 2, Play again from the menu), a second client reading the program beside Orca.

Prints after the first race and every K races (default 10) the program's resident memory (VmRSS)
and the bytes its allocator has handed out (malloc_stats() called by gdb, when gdb is there),
then the growth per race of each by a least-squares line. Nothing is asserted.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# Beside orca_play.py when copied for Orca's user, else in the source tree.
for folder in (HERE, os.path.join(HERE, "..", "tests", "accessibility")):
    if os.path.exists(os.path.join(folder, "orca_play.py")):
        sys.path.insert(0, folder)
        break
import orca_play  # noqa: E402  (puts tests/support on the path)
import player  # noqa: E402
from atspi_memory import resident_kb, slope  # noqa: E402
from player import log  # noqa: E402


def heap_in_use(session, pid):
    """The bytes malloc has handed out and not had back, from malloc_stats(), which the program
    prints to its log when gdb calls it; None without gdb."""
    if not shutil.which("gdb"):
        return None
    logfile = os.path.join(session.logs, "canterly.log")
    before = os.path.getsize(logfile)
    subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "call (void) malloc_stats()"],
                   capture_output=True, stdin=subprocess.DEVNULL, timeout=60)

    def printed():
        with open(logfile, errors="replace") as file:
            file.seek(before)
            found = re.findall(r"in use bytes\s*=\s*(\d+)", file.read())
            # The last figure is the total over the arenas.
            return int(found[-1]) if found and "Total" in open(logfile).read()[before:] else None

    return player.poll("malloc_stats() in the program's log", printed, timeout=20)


def focused(window):
    player.poll(f"X input focus on {window}",
                lambda: player.xdotool("getwindowfocus").strip() == window, timeout=30)


def visible(title):
    # A window may go between being found and being looked at: xdotool fails then.
    return player.run("xdotool", "search", "--onlyvisible", "--name",
                      f"^{re.escape(title)}$").stdout.split()


def shown(title, timeout=30):
    """The X window id of the one visible window with this title, once there is one."""
    found = player.poll(f"the window '{title}'", lambda: len(visible(title)) == 1 and visible(title),
                        timeout=timeout)
    return found[0]


def gone(title):
    player.poll(f"the window '{title}' to go", lambda: not visible(title), timeout=30)


def race_by_keys(game, number):
    form = shown(player.BETTING_FORM)
    focused(form)
    # The focus opens on horse 1; the stake box is two Tabs on.
    player.press("Tab Tab ctrl+a 1 shift+Tab shift+Tab space")
    message = shown(player.MESSAGE, timeout=60)
    focused(message)
    player.press("Return")
    gone(player.MESSAGE)
    race = shown(player.RACE_WINDOW)
    focused(race)
    player.press("ctrl+n")
    gone(player.RACE_WINDOW)


class RacesByActions:
    """Races played through AT-SPI actions as tests/support/player.py plays them, a stake of 2,
    Play again from the menu: a second client beside Orca."""

    def __init__(self):
        self.score, self.race = "100", None

    def __call__(self, game, number):
        if self.race is not None:
            player.choose(game, self.race.window, "File", "Play again", "action")
        self.race = player.play_race(game, self.score, stake="2", how="action")
        self.score = self.race.score


def play_races(session, process, races, every, play_one=race_by_keys, game=None):
    rss, heap = [], []
    for number in range(1, races + 1):
        play_one(game, number)
        if number == 1 or number % every == 0 or number == races:
            # Orca done with the race before the figures.
            time.sleep(1)
            rss.append((number, resident_kb(process.pid)))
            in_use = heap_in_use(session, process.pid)
            if in_use is not None:
                heap.append((number, in_use))
            print(f"race {number:4d}: {rss[-1][1]} kB resident"
                  + (f", {in_use} bytes in use by malloc" if in_use is not None else ""),
                  flush=True)
    player.press("ctrl+q")
    process.wait(timeout=30)
    summary = f"{rss[0][1]} kB after race 1, {rss[-1][1]} kB after race {rss[-1][0]}; " \
              f"{slope(rss) * 1024:.0f} bytes a race resident"
    if heap:
        summary += f", {slope(heap):.0f} bytes a race in use by malloc " \
                   f"({heap[0][1]} → {heap[-1][1]})"
    print(summary, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("--in-home", metavar="SPEECH_LOG", help=argparse.SUPPRESS)
    parser.add_argument("--races", type=int, default=150)
    parser.add_argument("--every", type=int, default=10)
    parser.add_argument("--no-reader", action="store_true")
    parser.add_argument("--by-actions", action="store_true",
                        help="under Orca, play through AT-SPI actions instead of keys")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    if args.no_reader:
        player.raise_on_signals()
        with player.Session(x11=True, atspi=True, screen="1600x1200x24") as session:
            session.apply()
            session.launch("openbox", ["openbox", "--sm-disable"])
            # A window mapped before the window manager manages the screen stays unmapped.
            player.poll("openbox to manage the screen", lambda: "window id" in player.run(
                "xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout, timeout=30)
            process = session.launch("canterly", [program],
                                     env=dict(session.env, QT_QPA_PLATFORM="xcb"))
            try:
                play_races(session, process, args.races, args.every)
            except player.Failure as failure:
                log(f"FAILED: {failure}")
                log(session.log_tails())
                return 1
        return 0
    counts = ["--races", str(args.races), "--every", str(args.every)]
    counts += ["--by-actions"] if args.by_actions else []

    def under_orca(speech, braille, game):
        play_races(game.session, game.process, args.races, args.every,
                   RacesByActions() if args.by_actions else race_by_keys, game)

    if args.in_home:
        return orca_play.main_in_session(program, args.in_home, under_orca)
    if os.geteuid() == 0:
        return orca_play.run_as_own_user(program, None, script=__file__, arguments=counts)
    home = os.environ["HOME"] = __import__("tempfile").mkdtemp(prefix="canterly-orca.")
    try:
        return orca_play.main_in_session(program, os.path.join(home, "speech.log"), under_orca)
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
