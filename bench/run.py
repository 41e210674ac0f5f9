#!/usr/bin/python3
"""Benchmarks the game against bare Qt Widgets programs (bench/bare) under a private Xvfb with no
window manager, watched from outside with public means: /proc, xdotool and bench/xprobe (a small
X client that reports map and drawing events). bench/RESULTS.md says what is measured and how.

    bench/run.py [--smoke] [--game PATH --bare PATH --xprobe PATH] [--out DIR] [--results FILE]

  --startup       start-up and memory only, against bare and bare --text (--starts runs each,
                  default 15); prints the medians, ranges and ratios and writes no report
  --wayland       start-up on native Wayland only, under KWin and sway, against the same bare
                  programs (--starts runs each, default 31); prints it and writes no report
  --smoke         one short round of every measurement (about 40 s); fails only when
                  measuring breaks, never on a figure
  --game, --bare, --xprobe
                  the programs to measure and measure with; without them the preset "bench"
                  (a Release build in build-bench/) is configured and built first
  --out DIR       where logs go (and, with --smoke, smoke-results.md); default build-bench/
  --results FILE  where the report goes; default bench/RESULTS.md, or DIR/smoke-results.md
                  with --smoke
"""

import argparse
import datetime
import os
import platform
import random
import re
import shutil
import statistics
import subprocess
import sys
import time
from dataclasses import dataclass, fields

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "support"))
import player  # noqa: E402
import wayland  # noqa: E402

SCREEN = (1920, 1200)
GAME_TITLE = "Betting form"
RACE_TITLE = "And there off!"
MESSAGE_TITLE = "Canterly"
BARE_TITLE = "Bare"
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")

# A race of N ticks shows N - 1 moves, ceil(176 / m) for a horse speed m of 2 to 10.
POSSIBLE_MOVES = {18, 20, 22, 26, 30, 36, 44, 59, 88}


@dataclass
class Plan:
    starts: int  # start-up runs of each program
    wayland_starts: int  # start-up runs of each program under each Wayland compositor
    rounds: int  # idle measurements of each program
    seconds: float  # length of one idle measurement
    races: int
    warmup_races: int  # races before the memory growth is counted from
    settle: float  # seconds after the window appears before anything is read


FULL = Plan(starts=15, wayland_starts=31, rounds=5, seconds=10, races=50, warmup_races=5, settle=1)
SMOKE = Plan(starts=2, wayland_starts=2, rounds=1, seconds=2, races=2, warmup_races=1, settle=1)


class BenchError(Exception):
    pass


def say(text):
    print(text, file=sys.stderr, flush=True)


def now_ns():
    return time.clock_gettime_ns(time.CLOCK_REALTIME)  # the clock xprobe stamps its events with


# --- what /proc tells about a process ----------------------------------------------------------


@dataclass
class Sample:
    ticks: int  # utime + stime, clock ticks
    ns: int  # time on a CPU of all threads, from the scheduler
    switches: int  # voluntary context switches of all threads: its wake-ups
    wall_ns: int


def sample(pid):
    with open(f"/proc/{pid}/stat") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    ns = switches = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as file:
                ns += int(file.read().split()[0])
            with open(f"/proc/{pid}/task/{task}/status") as file:
                switches += int(re.search(r"^voluntary_ctxt_switches:\s*(\d+)", file.read(),
                                          re.M).group(1))
        except (OSError, AttributeError):
            pass  # a thread that ended meanwhile
    return Sample(ticks, ns, switches, now_ns())


@dataclass
class Usage:
    """What a process used over some intervals, added up."""
    ticks: int = 0
    ns: int = 0
    switches: int = 0
    wall_ns: int = 0
    intervals: int = 0

    def merge(self, other):
        for field in fields(self):
            setattr(self, field.name, getattr(self, field.name) + getattr(other, field.name))

    def add(self, before, after):
        """Adds the one interval between two samples."""
        self.merge(Usage(**{field.name: getattr(after, field.name) - getattr(before, field.name)
                            for field in fields(Sample)}, intervals=1))

    @property
    def cpu(self):  # CPU seconds a second, from the clock ticks
        return self.ticks / CLOCK_TICKS / (self.wall_ns / 1e9) if self.wall_ns else float("nan")

    @property
    def cpu_sched(self):  # the same from the scheduler's nanoseconds
        return self.ns / self.wall_ns if self.wall_ns else float("nan")

    @property
    def wakeups(self):  # a second
        return self.switches / (self.wall_ns / 1e9) if self.wall_ns else float("nan")


def snapshot(pids):
    """A sample of each of the processes {name: pid}, by name."""
    return {name: sample(pid) for name, pid in pids.items()}


def add_since(usages, pids, before):
    """Adds to each of the usages {name: Usage} what its process used since the snapshot
    BEFORE."""
    after = snapshot(pids)
    for name, usage in usages.items():
        usage.add(before[name], after[name])


def add_over(usages, pids, seconds):
    """Adds to each of the usages what its process uses over the next SECONDS."""
    before = snapshot(pids)
    time.sleep(seconds)
    add_since(usages, pids, before)


def summary(usages):
    return ", ".join(f"{name}: {usage.cpu:.5f} CPU s/s, {usage.wakeups:.1f} wake-ups/s"
                     for name, usage in usages.items())


def in_turn(programs, rounds):
    """(name, start) of each of the programs {name: start} once a round, each round beginning
    one further on, so that none always comes first."""
    names = list(programs)
    for round_ in range(rounds):
        for k in range(len(names)):
            name = names[(round_ + k) % len(names)]
            yield name, programs[name]


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as file:
        return int(re.search(r"^VmRSS:\s*(\d+)", file.read(), re.M).group(1))


def ratio(a, b):
    return a / b if b else float("nan")


# --- programs on the X server ------------------------------------------------------------------


class Desktop:
    """The private X server, the programs started on it and the tools that watch them. The
    session ends whatever is still running when it stops, before the X server."""

    def __init__(self, session, xprobe):
        self.session = session
        self.env = dict(session.env, QT_QPA_PLATFORM="xcb")
        # What is measured runs with no session or accessibility bus.
        for name in ("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_ACCESSIBILITY", "QT_SCALE_FACTOR",
                     "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(name, None)
        self.xprobe = xprobe
        self.logs = session.logs
        self.launched = 0

    def probe(self, *args, timeout):
        """Runs xprobe to its end; returns its output lines after "ready"."""
        result = subprocess.run([self.xprobe, *args], env=self.env, capture_output=True,
                                text=True, timeout=timeout)
        if result.returncode != 0:
            return None
        return result.stdout.split("\n")[1:]

    def start(self, title, argv):
        """Starts a program, waits for its window titled TITLE to be mapped and returns
        (process, window id, start-up in ms from just before the fork to the MapNotify). Its
        output goes to a log of its own, NN-PROGRAM.log, NN counting the programs started."""
        self.launched += 1
        log = f"{self.launched:02d}-{os.path.basename(argv[0])}"
        probe = subprocess.Popen([self.xprobe, "wait-map", title, "20000"], env=self.env,
                                 stdout=subprocess.PIPE, text=True)
        if probe.stdout.readline().strip() != "ready":
            raise BenchError("xprobe did not start")
        started = now_ns()
        process = self.session.launch(log, argv, env=self.env)
        line = probe.stdout.readline().split()
        if probe.wait() != 0 or len(line) != 2:
            raise BenchError(f"no window '{title}' from {argv[0]} within 20 s")
        return process, line[1], (int(line[0]) - started) / 1e6

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True,
                                text=True, timeout=10)
        if result.returncode != 0:
            raise BenchError(f"xdotool {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def click(self, window, x, y):
        self.xdotool("mousemove", "--window", window, str(x), str(y), "click", "1")


class Watch:
    """xprobe watch: every map of a top-level window and every drawing into the race window,
    written to a file that is read as it grows."""

    def __init__(self, desktop):
        self.path = os.path.join(desktop.logs, "watch.log")
        self.process = desktop.session.launch("watch", [desktop.xprobe, "watch", RACE_TITLE],
                                              env=desktop.env)
        self.wait_for(lambda lines: lines[:1] == ["ready"], 10, "xprobe watch to start")

    def lines(self):
        with open(self.path) as file:
            return file.read().splitlines()

    def wait_for(self, test, seconds, what):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            found = test(self.lines())
            if found:
                return found
            time.sleep(0.01)
        raise BenchError(f"gave up after {seconds} s waiting for {what}")

    @staticmethod
    def mapped(lines, title):
        """The first window mapped in LINES with that title; title None: the first menu."""
        for line in lines:
            parts = line.split(" ", 4)
            if parts[0] != "M":
                continue
            if title is None and parts[3] == "1":
                return parts[2]
            if title is not None and len(parts) == 5 and parts[4] == title:
                return parts[2]
        return None


# --- the measurements --------------------------------------------------------------------------


class Bench:
    def __init__(self, plan, desktop, game, bare):
        self.plan, self.desktop, self.game, self.bare = plan, desktop, game, bare
        self.figures = {}
        self.places = {}  # what survey() found, in pixels

    def survey(self):
        """A first run of the game, not counted, which warms the file cache: with accessibility
        on, it finds the controls by their accessible names (tests/support/player.py) and plays
        one race, and notes where in their windows the controls are clicked and how big the
        windows and the horse pictures are."""
        env = dict(self.desktop.session.env, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        process = self.desktop.session.launch("00-survey", [self.game], env=env)
        game = player.Game(self.desktop.session, process)

        def size(window):
            return tuple(game.device_extents(window)[2:])

        def inside(window, acc):
            x, y = player.aim(game, acc)
            left, top, _, _ = game.device_extents(window)
            return x - left, y - top

        form, stake, (horse1, _), _ = player.betting_form_ready(game)
        self.places.update(bet_size=size(form), horse_box=inside(form, horse1),
                           stake_box=inside(form, stake))
        race = player.play_race(game, how="pointer").window
        horse = game.find(race, "image", "Horse 1")
        self.places.update(race_size=size(race), horse=size(horse))
        menu = player.open_menu(game, race, "File")
        self.places["play_again"] = inside(menu, game.find(menu, "menu item", "Play again"))
        self.desktop.session.end(process)
        say(f"   places in pixels: {self.places}")

    def horse_picture(self):
        return self.places["horse"]

    def start_game(self):
        return self.desktop.start(GAME_TITLE, [self.game])

    def start_bare(self, *options, at=None):
        argv = [self.bare, "--size", self.bare_size, *options]
        if at:
            argv += ["--at", f"{at[0]},{at[1]}"]
        return self.desktop.start(BARE_TITLE, argv)

    def warm_up(self):
        """The survey, and a first run of the bare window, of the betting window's size."""
        self.survey()
        width, height = self.places["bet_size"]
        self.bare_size = f"{width}x{height}"
        self.figures["bare_size"] = self.bare_size
        process, _, _ = self.start_bare()
        self.desktop.session.end(process)

    def startup_and_memory(self):
        say(f"== start-up and memory: {self.plan.starts} runs each, in turn")
        programs = {"game": self.start_game, "bare": self.start_bare,
                    "text": lambda: self.start_bare("--text")}
        times = {name: [] for name in programs}
        memory = {name: [] for name in programs}
        for name, start in in_turn(programs, self.plan.starts):
            process, _, startup_ms = start()
            time.sleep(self.plan.settle)
            times[name].append(startup_ms)
            memory[name].append(rss_kb(process.pid))
            self.desktop.session.end(process)
        self.figures["startup"] = times
        self.figures["rss"] = memory
        median = {name: statistics.median(times[name]) for name in programs}
        say(f"   start-up median ms: {median}")

    def wayland_startup(self):
        """Start-up of the game, bare and bare --text as native Wayland clients under KWin and
        sway (bench/wayland.py), each started alone, pinned to one CPU and the compositor to
        another."""
        starts = self.plan.wayland_starts
        say(f"== start-up on Wayland: {starts} runs each, in turn, under KWin and sway")
        # "frameless": bare --text with Qt's own window frames off, as the game has them on KDE
        # and sway, what Qt's Wayland plugin costs without them.
        programs = {"game": [self.game],
                    "bare": [self.bare, "--size", self.bare_size],
                    "text": [self.bare, "--size", self.bare_size, "--text"],
                    "frameless": ["env", "QT_WAYLAND_DISABLE_WINDOWDECORATION=1", self.bare,
                                  "--size", self.bare_size, "--text"]}
        cpus = sorted(os.sched_getaffinity(0))[-2:]
        times, missing = wayland.measure(self.desktop.logs, programs, starts, cpus, in_turn)
        for note in missing:
            say(f"   left out: {note}")
        for compositor, figures in times.items():
            median = {name: round(statistics.median(v), 1) for name, v in figures.items()}
            say(f"   {compositor}: start-up median ms: {median}")
        self.figures["wayland"] = times
        self.figures["wayland_missing"] = missing
        self.figures["wayland_cpus"] = cpus

    def idle(self):
        """The betting phase with the odds drawn, each program on its own, in turn."""
        say(f"== idle: {self.plan.rounds} x {self.plan.seconds:g} s each, in turn")
        programs = {"game": self.start_game, "timers": lambda: self.start_bare("--timers"),
                    "bare": lambda: self.start_bare()}
        usage = {name: Usage() for name in programs}
        rounds = {name: [] for name in programs}
        for name, start in in_turn(programs, self.plan.rounds):
            process, _, _ = start()
            time.sleep(self.plan.settle)  # the game has drawn its odds by then
            one = {name: Usage()}
            add_over(one, {name: process.pid}, self.plan.seconds)
            self.desktop.session.end(process)
            usage[name].merge(one[name])
            rounds[name].append(one[name])
        self.figures["idle"] = usage
        self.figures["idle_rounds"] = rounds
        say("   " + summary(usage))

    def races(self):
        """The game with a bare --timers window and a bare mover beside it, out of its way,
        measured over the very same intervals: the betting phase, then every race."""
        plan = self.plan
        say(f"== {plan.races} races through the windows, side by side")
        watch = Watch(self.desktop)
        timers, _, _ = self.start_bare("--timers", at=(SCREEN[0] - 400, SCREEN[1] - 200))
        race_size = "x".join(map(str, self.places["race_size"]))
        picture = "x".join(map(str, self.horse_picture()))
        mover, _, _ = self.desktop.start("Mover", [self.bare, "--mover", "--title", "Mover",
                                                   "--size", race_size, "--picture", picture,
                                                   "--at", f"0,{SCREEN[1] - self.places['race_size'][1]}"])
        game, bet_window, _ = self.start_game()
        pids = {"game": game.pid, "timers": timers.pid, "mover": mover.pid}
        time.sleep(plan.settle)

        side = {name: Usage() for name in pids}
        for _ in range(plan.rounds):
            add_over(side, pids, plan.seconds)
        self.figures["idle_side"] = side

        # A stake of 1 point, so that 50 races never run the score below the stake.
        self.desktop.xdotool("windowfocus", "--sync", bet_window)
        stake_x, stake_y = self.places["stake_box"]
        self.desktop.xdotool("mousemove", "--window", bet_window, str(stake_x), str(stake_y),
                             "click", "1", "key", "ctrl+a", "type", "1")
        time.sleep(0.2)

        race = {name: Usage() for name in pids}
        result = {name: Usage() for name in pids}
        memory = []
        race_window = None
        for number in range(1, plan.races + 1):
            if self.desktop.probe("wait-map", GAME_TITLE, "10000", timeout=15) is None:
                raise BenchError(f"race {number}: no betting window")
            # A player bets at any moment of the race window's timer: a random wait keeps this
            # script's own rhythm out of where the bet falls between two ticks.
            time.sleep(0.2 + random.random() / 10)
            memory.append(rss_kb(game.pid))
            before = snapshot(pids)
            seen = len(watch.lines())
            race_window = self.bet_on_horse_1(watch, bet_window, seen, number)
            box = self.desktop.probe("wait-map", MESSAGE_TITLE, "15000", timeout=20)
            if not box:
                raise BenchError(f"race {number}: no message box within 15 s")
            add_since(race, pids, before)
            box_window = box[0].split()[1]
            self.desktop.xdotool("windowfocus", "--sync", box_window)
            self.desktop.xdotool("key", "Return")
            if self.desktop.probe("wait-gone", box_window, "5000", timeout=10) is None:
                raise BenchError(f"race {number}: the message box stayed")
            # No window manager gives the race window the focus back: do what one would. The
            # program then puts it into the score box.
            self.desktop.xdotool("windowfocus", "--sync", race_window)
            if number <= plan.rounds:
                # The result phase, with the score box focused, as the player finds it.
                time.sleep(plan.settle)
                add_over(result, pids, plan.seconds)
            else:
                time.sleep(0.25)  # "Play again" is enabled on the race timer's next tick
            self.play_again(watch, race_window, number)
        if self.desktop.probe("wait-map", GAME_TITLE, "10000", timeout=15) is None:
            raise BenchError("no betting window after the races")
        time.sleep(0.2)
        memory.append(rss_kb(game.pid))
        for process in (game, mover, timers, watch.process):
            self.desktop.session.end(process)
        self.figures.update(race=race, result=result, race_rss=memory)
        self.figures["timing"] = race_timing(watch.lines(), *self.horse_picture())
        if len(self.figures["timing"]) != plan.races:
            raise BenchError(f"saw {len(self.figures['timing'])} races in the X events, "
                             f"played {plan.races}")
        say("   races: " + summary(race))
        say("   result phase: " + summary(result))

    def bet_on_horse_1(self, watch, bet_window, seen, number):
        for _ in range(3):
            self.desktop.click(bet_window, *self.places["horse_box"])
            deadline = time.monotonic() + 3
            while time.monotonic() < deadline:
                lines = watch.lines()[seen:]
                window = Watch.mapped(lines, RACE_TITLE)
                if window:
                    return window
                if Watch.mapped(lines, MESSAGE_TITLE):
                    raise BenchError(f"race {number}: a message instead of a race")
                time.sleep(0.01)
        raise BenchError(f"race {number}: clicking the horse started no race")

    def play_again(self, watch, race_window, number):
        """File (Alt+I), then a click on "Play again" where the survey found it; a greyed-out
        item ignores the click and the menu stays open, so try again."""
        for _ in range(5):
            if self.desktop.probe("wait-map", GAME_TITLE, "0", timeout=5) is not None:
                return
            try:
                self.desktop.xdotool("windowfocus", "--sync", race_window)
                seen = len(watch.lines())
                self.desktop.xdotool("key", "alt+i")
                menu = watch.wait_for(lambda lines: Watch.mapped(lines[seen:], None), 2, "menu")
                time.sleep(0.05)
                self.desktop.click(menu, *self.places["play_again"])
                if self.desktop.probe("wait-map", GAME_TITLE, "3000", timeout=5) is not None:
                    return
            except BenchError:
                pass
            self.desktop.xdotool("key", "Escape", "Escape")
            time.sleep(0.3)
        raise BenchError(f"race {number}: could not choose Play again")


@dataclass
class Race:
    moves: int  # ticks that moved the horses; one more tick settles
    total_ms: float  # bet (the race window's map) to the message box's map
    first_ms: float  # bet to the first move
    moving_ms: float  # first to last move
    last_ms: float  # last move to the message
    longest_gap_ms: float
    first_tick_hidden: bool  # the first tick came before the window's first paint

    @property
    def ticks(self):
        return self.moves + 1

    @property
    def valid(self):
        return self.moves in POSSIBLE_MOVES


def race_timing(lines, horse_width, horse_height):
    """The races seen in the watch log. A move repaints a horse picture's place: a rectangle
    as tall as the picture (give or take the pixel that rounding takes from one of the two) and
    at least as wide, its new place alone or its old and new place together; bursts of drawing
    less than 30 ms apart are one tick, and what is drawn within 50 ms of the window's map is its
    first paint."""
    races = []
    window = None
    racing = False
    for line in lines:
        parts = line.split(" ", 4)
        if parts[0] == "M":
            title = parts[4] if len(parts) == 5 else ""
            if title == RACE_TITLE:
                window, racing, mapped, moves, first, burst, gap = parts[2], True, int(parts[1]), 0, 0, 0, 0
            elif title == MESSAGE_TITLE and racing:
                racing = False
                hidden = False
                if (moves not in POSSIBLE_MOVES and moves + 1 in POSSIBLE_MOVES
                        and first - mapped > 100e6):
                    moves, hidden = moves + 1, True
                at = int(parts[1])
                races.append(Race(moves, (at - mapped) / 1e6, (first - mapped) / 1e6,
                                  (burst - first) / 1e6, (at - burst) / 1e6,
                                  gap / 1e6 if moves > 1 else 0, hidden))
        elif parts[0] == "D" and racing and parts[2] == window:
            _, at, _, rest = line.split(" ", 3)
            _, _, w, h = (int(v) for v in rest.split())
            at = int(at)
            # The window's own first paint draws each opaque picture too; the first tick comes
            # a whole interval after the bet, so nothing within half of one is a move.
            if abs(h - horse_height) <= 1 and w >= horse_width and at - mapped > 50e6:
                if burst == 0 or at - burst > 30e6:
                    moves += 1
                    if first == 0:
                        first = at
                    else:
                        gap = max(gap, at - burst)
                    burst = at
    return races


# --- the report --------------------------------------------------------------------------------


def report(plan, figures, smoke, game_label, results):
    f = figures
    startup = {name: statistics.median(values) for name, values in f["startup"].items()}
    rss = {name: statistics.median(values) for name, values in f["rss"].items()}
    idle, side, race, result = f["idle"], f["idle_side"], f["race"], f["result"]
    rss_warm = f["race_rss"][plan.warmup_races]
    rss_last = f["race_rss"][-1]
    timing = [r for r in f["timing"] if r.valid]
    bad = len(f["timing"]) - len(timing)
    spans = [r.total_ms / (r.ticks * 100) for r in timing] or [float("nan")]
    within = sum(0.98 <= s <= 1.02 for s in spans)
    paced = [r.moving_ms / ((r.moves - r.first_tick_hidden - 1) * 100) for r in timing
             if r.moves - r.first_tick_hidden > 1] or [0]
    ticks_seen = ", ".join(f"{sum(r.ticks == t for r in f['timing'])}×{t}"
                           for t in sorted({r.ticks for r in f["timing"]}))

    def machine():
        cpu = next((line.split(": ", 1)[1].strip() for line in open("/proc/cpuinfo")
                    if line.startswith("model name")), "unknown")
        qt = subprocess.run(["pkg-config", "--modversion", "Qt6Core"], capture_output=True,
                            text=True).stdout.strip()
        xvfb = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "xvfb"], capture_output=True,
                              text=True).stdout.strip()
        return (f"{os.cpu_count()} CPUs, {cpu}; Linux {platform.release()}; Qt {qt}; "
                f"Xvfb {xvfb} at {SCREEN[0]}×{SCREEN[1]}×24, no window manager.")

    def wayland_rows(figures):
        names = {"kwin": "KWin", "sway": "sway"}
        for compositor, times in figures["wayland"].items():
            median = {name: statistics.median(values) for name, values in times.items()}
            runs = len(times["game"])
            yield (f"Start-up on Wayland under {names[compositor]}, against `bare --text` "
                   f"(median of {runs})", f"{median['game']:.1f} ms", f"{median['text']:.1f} ms",
                   ratio(median["game"], median["text"]))
            yield (f"Start-up under {names[compositor]} against the empty bare window",
                   f"{median['game']:.1f} ms", f"{median['bare']:.1f} ms",
                   ratio(median["game"], median["bare"]))
            yield (f"Start-up under {names[compositor]} against `bare --text` without Qt's own "
                   "window frames", f"{median['game']:.1f} ms", f"{median['frameless']:.1f} ms",
                   ratio(median["game"], median["frameless"]))

    rows = [
        ("Start-up, exec → window mapped, against the empty bare window (median of "
         f"{plan.starts})", f"{startup['game']:.1f} ms", f"{startup['bare']:.1f} ms",
         ratio(startup["game"], startup["bare"])),
        (f"Start-up against `bare --text` (median of {plan.starts})", f"{startup['game']:.1f} ms",
         f"{startup['text']:.1f} ms", ratio(startup["game"], startup["text"])),
        *wayland_rows(f),
        (f"Resident memory {plan.settle:g} s after mapping, against the empty bare window",
         f"{rss['game']:.0f} kB", f"{rss['bare']:.0f} kB", ratio(rss["game"], rss["bare"])),
        ("Resident memory against `bare --text`", f"{rss['game']:.0f} kB", f"{rss['text']:.0f} kB",
         ratio(rss["game"], rss["text"])),
        (f"RSS growth, after race {plan.warmup_races} → after race {plan.races}",
         f"{rss_warm} → {rss_last} kB", "", f"{rss_last - rss_warm} kB"),
        (f"Betting phase, odds drawn: wake-ups a second ({plan.rounds} × {plan.seconds:g} s)",
         f"{idle['game'].wakeups:.1f}", f"{idle['bare'].wakeups:.1f} (no timer); "
         f"{idle['timers'].wakeups:.1f} (`--timers`)", ""),
        ("Betting phase: CPU against bare `--timers`", f"{idle['game'].cpu:.5f} s/s",
         f"{idle['timers'].cpu:.5f} s/s", ratio(idle["game"].cpu, idle["timers"].cpu)),
        ("Betting phase: CPU against bare `--timers` side by side", f"{side['game'].cpu:.5f} s/s",
         f"{side['timers'].cpu:.5f} s/s", ratio(side["game"].cpu, side["timers"].cpu)),
        (f"Result phase, message dismissed, score box focused: wake-ups a second "
         f"({result['game'].intervals} × {plan.seconds:g} s, side by side)",
         f"{result['game'].wakeups:.1f}", f"{result['mover'].wakeups:.1f} (mover); "
         f"{result['timers'].wakeups:.1f} (`--timers`)", ""),
        ("Result phase: CPU against bare `--timers` side by side", f"{result['game'].cpu:.5f} s/s",
         f"{result['timers'].cpu:.5f} s/s", ratio(result["game"].cpu, result["timers"].cpu)),
        (f"During races (bet → message, {plan.races} races): wake-ups a second against the bare "
         "mover side by side", f"{race['game'].wakeups:.1f}", f"{race['mover'].wakeups:.1f}",
         ratio(race["game"].wakeups, race["mover"].wakeups)),
        ("During races: CPU against bare `--timers` side by side", f"{race['game'].cpu:.5f} s/s",
         f"{race['timers'].cpu:.5f} s/s", ratio(race["game"].cpu, race["timers"].cpu)),
        ("During races: CPU against the bare mover side by side", f"{race['game'].cpu:.5f} s/s",
         f"{race['mover'].cpu:.5f} s/s", ratio(race["game"].cpu, race["mover"].cpu)),
        (f"Race: bet → message ÷ (ticks × 100 ms), {len(timing)} races", "", "",
         f"mean {statistics.mean(spans):.4f}, {min(spans):.4f}–{max(spans):.4f}; "
         f"{within} of {len(timing)} within 2 %"),
        ("Race: tick pacing, first → last move ÷ ((moves − 1) × 100 ms)", "", "",
         f"mean {statistics.mean(paced):.5f}, {min(paced):.5f}–{max(paced):.5f}"),
    ]

    def cells(row):
        what, game, bare, figure = row
        figure = f"{figure:.2f}" if isinstance(figure, float) else figure
        return f"| {what} | {game} | {bare} | {figure} |"

    def per_round(usages, attribute):
        return ", ".join(f"{getattr(u, attribute):.4g}" for u in usages)

    rounds = f["idle_rounds"]
    notes = ""
    if os.path.exists(results):
        text = open(results).read()
        if "<!-- notes -->" in text:
            notes = text[text.index("<!-- notes -->"):]
    mode = "smoke run, short and rough" if smoke else "full run"
    lines = [
        "# Benchmarks",
        "",
        f"Written by `bench/run.py` ({mode}) on {datetime.datetime.now(datetime.timezone.utc):%a %b %d %H:%M:%S UTC %Y}.",
        "",
        f"Machine: {machine()}",
        "",
        f"The game is {game_label}. It is compared with `bench/bare`, a Qt Widgets program with "
        f"one empty window of the betting window's size ({f['bare_size']}): as it is (no timer); "
        "with `--timers`, a 100 ms and a 1 ms `Qt::PreciseTimer` doing nothing, the timers the "
        "game runs; with `--text`, one label with a caption, so that it pays for the font system "
        "as any window with a text does; and with `--mover`, the bare mover, a window of the race "
        "window's size whose two pictures of the horse pictures' size move every 100 ms, the "
        "least a race can cost.",
        "",
        "| What | Game | Bare | Ratio / figure |",
        "|---|---|---|---|",
        *(cells(row) for row in rows),
        "",
        "Details:",
        "",
        "- Start-up range: " + ", ".join(
            f"{name} {min(v):.1f}–{max(v):.1f} ms" for name, v in f["startup"].items()) + ".",
        *(f"- Start-up range under {compositor}: " + ", ".join(
            f"{name} {min(v):.1f}–{max(v):.1f} ms" for name, v in times.items()) + "."
          for compositor, times in f["wayland"].items()),
        *(f"- Left out: {note}." for note in f["wayland_missing"]),
        "- CPU from the scheduler's nanosecond counts (`/proc/PID/task/*/schedstat`) instead of "
        f"clock ticks: betting phase {idle['game'].cpu_sched:.5f} vs {idle['timers'].cpu_sched:.5f} "
        f"s/s (`--timers`, ratio {ratio(idle['game'].cpu_sched, idle['timers'].cpu_sched):.2f}), "
        f"{idle['bare'].cpu_sched:.5f} s/s (no timer); races {race['game'].cpu_sched:.5f} vs "
        f"{race['timers'].cpu_sched:.5f} s/s side by side (ratio "
        f"{ratio(race['game'].cpu_sched, race['timers'].cpu_sched):.2f}), the mover "
        f"{race['mover'].cpu_sched:.5f} s/s.",
        f"- Betting phase round by round, CPU s/s: game {per_round(rounds['game'], 'cpu')}; "
        f"`--timers` {per_round(rounds['timers'], 'cpu')}; no timer {per_round(rounds['bare'], 'cpu')}. "
        f"Wake-ups a second: game {per_round(rounds['game'], 'wakeups')}; `--timers` "
        f"{per_round(rounds['timers'], 'wakeups')}; no timer {per_round(rounds['bare'], 'wakeups')}.",
        f"- Betting phase side by side, wake-ups a second: game {side['game'].wakeups:.1f}, "
        f"`--timers` {side['timers'].wakeups:.1f}, mover {side['mover'].wakeups:.1f}. "
        f"During races: `--timers` {race['timers'].wakeups:.1f}.",
        f"- Resident memory before the first race {f['race_rss'][0]} kB, highest seen "
        f"{max(f['race_rss'])} kB.",
        f"- Ticks per race seen (count × ticks): {ticks_seen}. Races whose move count is no "
        f"possible one (left out): {bad}; races whose first tick came before the window's first "
        f"paint (counted with it): {sum(r.first_tick_hidden for r in f['timing'])}.",
        f"- The first tick came on average {statistics.mean([r.first_ms for r in timing] or [0]):.1f} "
        "ms after the bet; the message box was mapped on average "
        f"{statistics.mean([r.last_ms - 100 for r in timing] or [0]):.1f} ms after the settling "
        "tick was due (last move + 100 ms); the longest gap between two moves was "
        f"{max([r.longest_gap_ms for r in timing] or [0]):.1f} ms.",
        "",
        METHOD.format(settle=plan.settle, rounds=plan.rounds, seconds=plan.seconds,
                      hz=CLOCK_TICKS).strip(),
        "",
    ]
    with open(results, "w") as file:
        file.write("\n".join(lines))
        if notes:
            file.write("\n" + notes.rstrip("\n") + "\n")
    say(f"== report written to {results}")


METHOD = """
## How it was measured

- **Start-up**: `xprobe wait-map` listens for MapNotify on the root window first; the time from
  just before the program is forked to the MapNotify of the window titled "Betting form" (resp.
  "Bare"), both on `CLOCK_REALTIME`. One uncounted run of each first warms the file cache. The
  programs start in turn, one at a time.
- **Start-up on Wayland**: the same programs as native Wayland clients
  (`QT_QPA_PLATFORM=wayland`, no X display, `XDG_CURRENT_DESKTOP` as the desktop's session sets
  it: KDE, sway) under KWin (`kwin_wayland --virtual`) and sway (`WLR_BACKENDS=headless`), each
  compositor headless in a session of its own (tests/support/compositors.py); `bare --text` also
  with `QT_WAYLAND_DISABLE_WINDOWDECORATION=1`, without Qt's own window frames, as the game
  runs there. From just before the fork to the compositor's mapping the program's first window:
  sway's IPC event "new" for a window of the program's process, stamped as it arrives, and
  KWin's adding the window, stamped by a KWin script with `Date.now()` (whole milliseconds).
  The program is pinned to one CPU and the compositor to another (`taskset`); one uncounted
  start of each first, then in turn, one at a time. The machine is shared with other work, so
  only the medians are compared.
- **Memory**: `VmRSS` from `/proc/PID/status`, {settle:g} s after the window was mapped; the
  growth is `VmRSS` in the betting phase before each race.
- **Races** are played with xdotool through the real windows: click "Horse 1 will win", wait for
  the box "Canterly", give it the focus, Return, give the race window the focus back (no window
  manager does), File (Alt+I) and a click on "Play again". The stake is typed as 1 once, so that
  the score never falls below it. Where these controls are, and the sizes of the race window
  and the horse pictures, come from the game's first, uncounted run, with accessibility on: it
  finds them by their accessible names and plays one race (tests/support/player.py). The runs
  that are measured have no session or accessibility bus.
- **CPU**: utime+stime from `/proc/PID/stat` (steps of 1/{hz} s) over the wall time, added up over
  all intervals. **Wake-ups**: the voluntary context switches of all the process's threads
  (`/proc/PID/task/*/status`) over the same intervals, a second: each is the thread going to
  sleep, so each wake-up of a thread is counted once.
- **Betting phase**: {settle:g} s after the window appeared (the odds are drawn by then), nothing
  typed, the keyboard focus where the program puts it ("Horse 1 will win"); {rounds} rounds of
  {seconds:g} s for each of the game, bare `--timers` and bare with no timer, in turn, added up.
- **Side by side**: the CPU time of an idle program drifts with what else the machine does, so a
  bare `--timers` window and the bare mover run beside the game, out of its way, and are measured
  over exactly the same intervals: {rounds} × {seconds:g} s of betting phase; the result phase of
  the first {rounds} races ({settle:g} s after the message was dismissed, then {seconds:g} s, the
  focus in the score box, where the program puts it); and every race from just before the click
  on the horse to the message box, so it includes the click's handling, the race window's
  appearance and the box's creation.
- **Race timing**: measured from outside on the real program rather than in an instrumented
  build, because it then includes everything the player sees: `xprobe watch` creates a DAMAGE
  object on the race window and logs every drawing request and every top-level map. The bet is
  the race window's map (done by the click's handler), every 100 ms tick that moves the horses
  is one burst of drawing that repaints a horse picture's place (a rectangle as tall as the
  picture and at least as wide: the new place, or old and new together), and the settling tick maps the message
  box. So a race of N ticks shows N − 1 moves; N − 1 must be ceil(176 / m) for a speed m of 2 to
  10 (18, 20, 22, 26, 30, 36, 44, 59 or 88), which checks the count. When the race window's
  timer runs on through the bet, the first tick comes 0–100 ms after it and bet → message is
  (N − 1) × 100 ms plus that phase plus the box's creation: the ratio to N × 100 ms lies between
  (N − 1)/N and 1. Each bet waits a random 0–99 ms more, so that the phase is not set by this
  script's rhythm. The pacing line removes the phase: it compares the time between the first and
  the last move with the number of 100 ms intervals between them.
"""


# --- the run -----------------------------------------------------------------------------------


def build():
    """The preset "bench": the game in Release, the bare programs and xprobe; the game as
    `cmake --install` installs it, the program a player starts."""
    say("== building (preset bench)")
    folder = os.path.join(REPO, "build-bench")
    installed = os.path.join(folder, "installed")
    for argv in (["cmake", "--preset", "bench"], ["cmake", "--build", "--preset", "bench"],
                 ["cmake", "--install", folder, "--prefix", installed, "--component",
                  "program"]):
        result = subprocess.run(argv, cwd=REPO, capture_output=True, text=True)
        if result.returncode != 0:
            raise BenchError(f"{' '.join(argv)} failed:\n{result.stdout[-3000:]}{result.stderr}")
    return (os.path.join(installed, "bin", "canterly"), os.path.join(folder, "bench", "bare"),
            os.path.join(folder, "bench", "xprobe"))


def describe_game(game, built):
    commit = subprocess.run(["git", "-C", REPO, "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip() or "unknown"
    changed = subprocess.run(["git", "-C", REPO, "diff", "--quiet", "HEAD", "--", "game",
                              "layout", "desktop", "rules", "resources",
                              "CMakeLists.txt"]).returncode != 0
    if changed:
        commit += " with uncommitted changes"
    where = os.path.relpath(game, REPO) if game.startswith(REPO) else game
    how = ("Release, built from the work tree and installed by `cmake --install`" if built
           else "given with --game")
    return f"`{where}` ({how}; the repository at {commit})"


def startup_summary(figures):
    """The start-up and memory figures of each program: median, range and the game's ratio."""
    lines = []
    for key, unit in (("startup", "ms"), ("rss", "kB")):
        median = {name: statistics.median(v) for name, v in figures[key].items()}
        for name, values in figures[key].items():
            lines.append(f"{key} {name}: median {median[name]:.1f} {unit}, "
                         f"{min(values):.1f}-{max(values):.1f}")
        lines.append(f"{key} ratio game/text {ratio(median['game'], median['text']):.3f}, "
                     f"game/bare {ratio(median['game'], median['bare']):.3f}")
    return "\n".join(lines)


def wayland_summary(figures):
    """The Wayland start-up figures: median and range of each program under each compositor,
    and the game's ratios."""
    lines = [f"wayland left out: {note}" for note in figures["wayland_missing"]]
    for compositor, times in figures["wayland"].items():
        median = {name: statistics.median(v) for name, v in times.items()}
        for name, values in times.items():
            lines.append(f"wayland {compositor} {name}: median {median[name]:.1f} ms, "
                         f"{min(values):.1f}-{max(values):.1f} ({len(values)} runs)")
        lines.append(f"wayland {compositor} ratio game/text "
                     f"{ratio(median['game'], median['text']):.3f}, game/bare "
                     f"{ratio(median['game'], median['bare']):.3f}, game/frameless "
                     f"{ratio(median['game'], median['frameless']):.3f}")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--smoke", action="store_true")
    parser.add_argument("--startup", action="store_true")
    parser.add_argument("--wayland", action="store_true")
    parser.add_argument("--starts", type=int)
    parser.add_argument("--game")
    parser.add_argument("--bare")
    parser.add_argument("--xprobe")
    parser.add_argument("--out")
    parser.add_argument("--results")
    args = parser.parse_args()
    plan = SMOKE if args.smoke else FULL
    out = os.path.abspath(args.out or os.path.join(REPO, "build-bench"))
    os.makedirs(out, exist_ok=True)
    results = args.results or (os.path.join(out, "smoke-results.md") if args.smoke
                               else os.path.join(REPO, "bench", "RESULTS.md"))
    try:
        player.need("xdotool", "xdotool")
        built = not (args.game and args.bare and args.xprobe)
        game, bare, xprobe = build() if built else (args.game, args.bare, args.xprobe)
        for path in (game, bare, xprobe):
            if not os.access(path, os.X_OK):
                raise BenchError(f"no program at {path}")
        logs = os.path.join(out, "bench-logs")
        shutil.rmtree(logs, ignore_errors=True)
        os.makedirs(logs)
        # An X server and no desktop session; the buses are for the survey alone.
        with player.Session(x11=True, atspi=True, screen=f"{SCREEN[0]}x{SCREEN[1]}x24",
                            logs=logs) as session:
            session.apply()  # for pyatspi and xdotool here
            desktop = Desktop(session, xprobe)
            say(f"== X server {session.variables['DISPLAY']}")
            bench = Bench(plan, desktop, game, bare)
            bench.warm_up()
            if args.startup:
                bench.plan = Plan(**dict(vars(plan), starts=args.starts or FULL.starts))
                bench.startup_and_memory()
                print(startup_summary(bench.figures))
                return 0
            if args.wayland:
                bench.plan = Plan(**dict(vars(plan),
                                         wayland_starts=args.starts or FULL.wayland_starts))
                bench.wayland_startup()
                print(wayland_summary(bench.figures))
                return 0
            bench.startup_and_memory()
            bench.idle()
            bench.races()
            bench.wayland_startup()
        report(plan, bench.figures, args.smoke, describe_game(game, built), results)
        return 0
    except (BenchError, wayland.WaylandError, player.Failure, player.MissingTool,
            subprocess.TimeoutExpired) as error:
        say(f"bench: {error}")
        return 1


if __name__ == "__main__":
    sys.exit(main())
