#!/usr/bin/python3
"""Plays the real program from a script, as a player and a player's tools do: in a private
session, finding every control by its accessible role and name (AT-SPI), never by its place.

The one entry point most scripts need:

    import player
    from player import check, log, poll

    def play(game):                       # game: player.Game, the program on the bus
        race = player.play_race(game)     # stake 10 on horse 1, by keyboard; see below
        player.choose(game, race.window, "File", "Exit")
        player.expect_exit(game)

    sys.exit(player.run_game(program, play))          # 0 passed, 1 failed, 77 skipped

run_game(program, play, wayland=False, keyboard=True, env=None, screen=..., logs=None,
         prepare=None)
    Starts a Session (Xvfb, or weston when wayland), calls prepare(session) if given (the
    desktop's settings: load_x_resources(session, "Xft.dpi: 144"), ...), starts the program in
    it with accessibility on and `env` added, and calls play(game). A Failure (check, poll) fails the test with the
    programs' logs (and, with logs=DIR, DIR/failure.png and failure-atspi.txt); a missing tool
    skips it (77). Everything started ends on every way out.

Session(x11=False, wayland=False, atspi=False, screen="1280x1024x24", logs=None)
    A context manager: a private XDG_RUNTIME_DIR and session bus, and as asked an X server,
    the accessibility bus, a headless weston. It has a home of its own in its scratch folder
    (HOME and XDG_CONFIG_HOME, _DATA_HOME, _CACHE_HOME, _STATE_HOME, this process's too while it
    runs) with GNOME's default look written there (GSETTINGS_BACKEND=keyfile): light, no high
    contrast, unscaled; nothing of the caller's desktop settings or home is read or written.
    session.env is the environment for programs in it; session.launch(name, argv, env) starts
    one (output in LOGS/NAME.log), session.end(p) ends it, session.log_tails() gives the last
    lines of every log, session.home its home, session.folders more folders of its own (a
    compositor's runtime folder) that go with it. When it stops, everything it started ends, D-Bus's
    services too, the document portal's file system is unmounted and its folders go; a session
    that leaves a mount, a process or its folder behind all the same fails (LeftBehind).

Game (what play() gets): game.process (Popen), game.session, and the accessibility tree read
afresh on every call:
    game.window(caption, role=None)      the top-level window showing now, or None
    game.wait_window(caption, role=None, timeout=GAME_TIMEOUT)
    game.find(root, role, name=None)     the one such object under root (else a Failure)
    game.has(acc, state), game.states(acc), game.role(acc), game.text(acc)
    PUSH_BUTTON, role_name("CHECK_BOX")   a role's name as the running AT-SPI gives it, which
        game.role() answers: "push button" or "button", as the release has it
    game.extents(acc), game.device_extents(acc): its place, in the X server's pixels on X11
    game.label_right_of(window, acc), game.label_below(window, acc)   labels by where they
        stand, waited for until the window's layout places one there
    game.label_right_of_now(window, acc), game.label_below_now(window, acc)   the same, or None
        while none stands there or the window moved as it was read: for the probes of a wait
    game.walk(root), game.describe(root)

run_on_x(program, test, env=None, logs=None, prepare=None)
    For a program watched through the X server alone: a Session with Xvfb and no accessibility
    bus, prepare(session) if given, the program launched, test(session, process); the same exit
    statuses as run_game. visible_window(title) -> the first visible X window of that title as
    soon as it maps; photograph(window, path) -> (width, height, rgb bytes) or None.

Input, the way a player or assistive technology gives it (X11 ones through XTEST):
    press(keys)                  xdotool key names, e.g. press("alt+i")
    tab_to(game, window, acc)    Tab until the object has the keyboard focus
    aim(game, acc)               where a player clicks it: the middle (a check box: its square)
    click(game, acc)             the pointer's button there
    act(game, acc, *actions)     the first AT-SPI action offered, e.g. act(g, box, "Toggle")
    focus_like_a_window_manager(game, window), expect_active(game, window)
    mapped_window(caption) -> X window id;  xdotool(*args) -> its output
    screenshot(path, window_id=None, crop=None)   import's picture, once it is not blank
    type_stake(game, form, stake_box, text, how)   replaces the stake box's text
    open_menu(game, window, menu, how, focus=True) -> the open popup menu
    choose(game, window, menu, item, how="keyboard"|"pointer"|"action", focus=True)

The steps of a race, each waiting for what the program shows and checking it:
    play_race(game, score="100", horse=1, stake="10", how="keyboard"|"pointer"|"action")
        -> Race(window, form, score, outcome, odds): from the betting window on screen to the
        settled score, checked against the rule (a lost bet costs the stake, a won one adds
        stake x other odds / own odds, rounded to cents); the steps it is made of:
    betting_form_ready(game, score) -> (form, stake box, [horse boxes], (odds1, odds2))
    place_bet(game, form, horse_box, how)    ticks the horse's box
    expect_race_shows_bet(game, race, horse, odds) -> the status label
    result_message(game, horse) -> (message box, its text)
    dismiss_result(game, message, how)
    expect_settled(game, race, status, score, outcome, horse, stake, odds) -> new score
    bet_by_keys(game, score) -> (race window, status label, odds): Space on horse 1
    keys_during_a_race(game, score, keys, what, attempts=4) -> (race window, result box):
        races until keys(race, status) gets through before one ends
    score_value(game, race), expect_unticked(game, form), expect_exit(game)

verdict(session, test, on_failure=None): runs test() and returns 0 ("passed") or, on a Failure,
1 with the failure and the session's logs: how a script that makes its own session reports.

Waits: poll(what, probe, timeout, seen=None) calls probe until it returns something true; a
probe says "not yet" by returning None or False, and fails at once by raising a Failure (check).
After the deadline it fails with what seen() says was there. check(cond, msg) fails. log(msg)
prints a progress line. Deadlines are generous: they hold on a loaded machine.

As commands, for shell scripts and CTest: player.py race [--pointer] [--wm-class CLASS] PROGRAM
plays one race by the pointer (or keyboard) in a session of its own and leaves by File > Exit,
expecting status 0; player.py session [--x11] [--atspi] [--wayland] [--screen S] [--logs DIR] --
COMMAND runs a command in a Session (CANTERLY_SESSION in tests/CMakeLists.txt).

Nothing here imports pyatspi before the session is up: pyatspi finds its bus when first imported.
"""

import ctypes
import glob
import importlib.util
import math
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

GAME_TIMEOUT = 30  # seconds for anything the game does, a whole race included
# Seconds for one step of the program's (a window to close, a box to tick, the focus to move),
# and for a window's labels to be laid out once it shows: far more than the program takes, so
# that they hold on a loaded machine; a wait ends as soon as what it waits for is there.
STEP_TIMEOUT = 10
LABEL_TIMEOUT = 10
STARTUP_SECONDS = 15
DEFAULT_SCREEN = "1280x1024x24"
ATSPI_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
WESTON_BACKEND = "/usr/lib/*/libweston-*/headless-backend.so"
QT_WAYLAND_PLUGIN = "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so"
SKIPPED = 77



def role_name(role):
    """What the running AT-SPI calls a role (the Atspi.Role's name, as "PUSH_BUTTON"), the name
    getRoleName() gives: releases differ ("push button" in at-spi2-core 2.46, "button" in 2.56).
    A pure table look-up of libatspi's, which does not reach for the accessibility bus; None
    where AT-SPI's bindings are missing (and no program's roles can be read)."""
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
    except (ImportError, ValueError):
        return None
    return Atspi.role_get_name(getattr(Atspi.Role, role))


PUSH_BUTTON = role_name("PUSH_BUTTON")

BETTING_FORM = "Betting form"
RACE_WINDOW = "And there off!"
MESSAGE = "Canterly"
ABOUT = "Canterly v1.0"


class Failure(Exception):
    pass


class MissingTool(Exception):
    pass


class LeftBehind(Failure):
    """A session that ended with a mount, a process or a file of its own still there."""


class Stopped(Exception):
    def __init__(self, signum):
        super().__init__(f"stopped by signal {signum}")
        self.signum = signum


def log(message):
    print(message, flush=True)


def check(condition, message):
    if not condition:
        raise Failure(message)


def poll(what, probe, timeout=10.0, interval=0.05, seen=None):
    """Calls probe() until it returns something true and returns that. None or False is "not
    yet": the wait goes on until the deadline, then fails, saying what seen() (if given) reads
    then. A Failure that the probe raises fails the wait at once, as a real failure; any other
    error is taken for the accessibility tree changing under the probe and retried."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            result = probe()
            if result:
                return result
        except (Failure, Stopped):
            raise
        except Exception as error:  # the tree changes under us: windows come and go
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            if seen is not None:
                try:
                    detail += f"; it was {seen()}"
                except Exception as error:
                    detail += f"; what was there could not be read: {error}"
            raise Failure(f"timed out after {timeout:g} s waiting for {what}{detail}")
        time.sleep(interval)


def need(tool, package):
    found = tool if os.access(tool, os.X_OK) else shutil.which(tool)
    if not found:
        raise MissingTool(f"needs {tool} (Debian package {package})")
    return found


def raise_on_signals():
    def handler(signum, frame):
        raise Stopped(signum)

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, handler)


# --- the session ---------------------------------------------------------------------------------

_prctl = ctypes.CDLL(None, use_errno=True).prctl
PR_SET_PDEATHSIG = 1


def _ends_with_us(signum):
    """For Popen's preexec_fn: the kernel sends signum to the child when this process ends,
    however it ends. xvfb-run and dbus-run-session leave their servers running when CTest's
    timeout SIGKILLs them; this, in one line, is what lets nothing outlive a test."""
    parent = os.getpid()

    def arm():
        _prctl(PR_SET_PDEATHSIG, signum)
        if os.getppid() != parent:  # the parent ended before the line above
            os._exit(1)

    return arm


def ends_with_us():
    """For a script's own Popen of the game: the game gets SIGKILL when the script ends."""
    return _ends_with_us(signal.SIGKILL)


def _signal_group(process, signum):
    try:
        os.killpg(process.pid, signum)
    except OSError:
        pass  # the group is empty


def _end(process, grace=3.0):
    """SIGTERM to the process's group (it leads one), SIGKILL to what is left of the group after
    at most grace seconds; reaps the process."""
    if process.poll() is None:
        _signal_group(process, signal.SIGTERM)
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    _signal_group(process, signal.SIGKILL)
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        pass


def _mounts_under(folders):
    """The mount points in these folders, the deepest first."""
    inside = tuple(os.path.join(folder, "") for folder in folders)
    with open("/proc/self/mounts") as file:
        points = [line.split()[1].replace("\\040", " ") for line in file]
    return sorted((point for point in points if point.startswith(inside)), reverse=True)


def _unmount_under(folders):
    for point in _mounts_under(folders):
        # -z: detached now even while a program still has a file open there.
        for argv in (["fusermount3", "-u", "-z", point], ["fusermount", "-u", "-z", point],
                     ["umount", "-l", point]):
            if shutil.which(argv[0]) and subprocess.run(
                    argv, stdin=subprocess.DEVNULL, capture_output=True,
                    timeout=30).returncode == 0:
                break


def _processes_of(runtimes):
    """The processes whose environment has one of these runtime folders: what a session started,
    and what they started in turn, also those that left the process group (D-Bus's services)."""
    markers = {f"XDG_RUNTIME_DIR={runtime}".encode() for runtime in runtimes}
    found = []
    for environ in glob.glob("/proc/[0-9]*/environ"):
        pid = int(environ.split("/")[2])
        try:
            with open(environ, "rb") as file:
                variables = set(file.read().split(b"\0"))
        except OSError:  # ended, or not ours to read
            continue
        if pid != os.getpid() and variables & markers:
            found.append(pid)
    return found


def _command_of(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as file:
            return file.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "ended"


def _end_processes_of(runtimes, grace=3.0):
    """SIGKILL to every process still running in the session, and waits for them to go."""
    if not runtimes:
        return
    deadline = time.monotonic() + grace
    while True:
        left = _processes_of(runtimes)
        if not left or time.monotonic() > deadline:
            return
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        time.sleep(0.05)


# Nothing of the caller's desktop reaches a session: its X server, compositor, buses and
# session manager, nor what it tells programs about its look (scale, fonts, theme, desktop).
CALLERS_DESKTOP = {
    "DISPLAY", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "SESSION_MANAGER",
    "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY", "XDG_SESSION_TYPE", "XDG_SESSION_DESKTOP",
    "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION",
    "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
    "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_FONT_DPI",
    "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_WAYLAND_DECORATION", "GDK_SCALE",
    "GDK_DPI_SCALE", "GTK_THEME", "GTK_MODULES", "DCONF_PROFILE", "GSETTINGS_BACKEND",
    "XCURSOR_THEME", "XCURSOR_SIZE"}

# The home's folders, as the XDG base directories name them, relative to the session's home.
HOME_FOLDERS = {"XDG_CONFIG_HOME": ".config", "XDG_DATA_HOME": ".local/share",
                "XDG_CACHE_HOME": ".cache", "XDG_STATE_HOME": ".local/state"}

# What every session's desktop says, whatever the caller's home says: GNOME's own defaults,
# light, normal contrast, unscaled (the settings portal serves these too).
DESKTOP_SETTINGS = """[org/gnome/desktop/interface]
color-scheme='default'
gtk-theme='Adwaita'
icon-theme='Adwaita'
font-name='Cantarell 11'
document-font-name='Cantarell 11'
monospace-font-name='Monospace 11'
text-scaling-factor=1.0
scaling-factor=uint32 0
cursor-size=24

[org/gnome/desktop/a11y/interface]
high-contrast=false
"""


class Session:
    """A private desktop for one test; see the module's description."""

    def __init__(self, x11=False, wayland=False, atspi=False, screen=DEFAULT_SCREEN, logs=None):
        self.x11, self.wayland, self.atspi = x11, wayland, atspi
        self.screen, self.logs = screen, logs
        self.folder = None
        self.folders = []  # more folders of the session's own (a compositor's), removed with it
        self.processes = []  # (name, Popen), in the order started
        self.variables = {}
        self.callers_home = {}

    @property
    def home(self):
        return os.path.join(self.folder, "home") if self.folder else None

    @property
    def env(self):
        env = {k: v for k, v in os.environ.items() if k not in CALLERS_DESKTOP}
        env.update(self.variables)
        return env

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, exc_type, exc, traceback):
        left = self.stop()
        if left:
            if exc_type is None:
                raise LeftBehind(left)
            log(f"and {left}")  # what broke first is what the caller hears of
        return False

    def start(self):
        need("dbus-daemon", "dbus")
        if self.x11:
            need("Xvfb", "xvfb")
        if self.atspi:
            need(ATSPI_LAUNCHER, "at-spi2-core")
        if self.wayland:
            need("weston", "weston")
            if not glob.glob(WESTON_BACKEND):
                raise MissingTool("needs weston's headless backend (Debian package weston)")
            if not glob.glob(QT_WAYLAND_PLUGIN):
                raise MissingTool("needs Qt's Wayland plugin (Debian package qt6-wayland)")
        self.folder = tempfile.mkdtemp(prefix="canterly-session.")
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, 0o700)
        self.logs = self.logs or os.path.join(self.folder, "logs")
        os.makedirs(self.logs, exist_ok=True)
        self.variables = {"XDG_RUNTIME_DIR": runtime, "GSETTINGS_BACKEND": "keyfile"}
        self._enter_private_home()
        if self.x11:
            # -displayfd: the server takes the first free display itself, where xvfb-run -a
            # guesses one from lock files and collides with tests started at the same moment.
            self.variables["DISPLAY"] = ":" + self._server(
                "xvfb", ["Xvfb", "-displayfd", "{fd}", "-screen", "0", self.screen, "-dpi", "96",
                         "-nolisten", "tcp", "-noreset"])
        self.variables["DBUS_SESSION_BUS_ADDRESS"] = self._server(
            "session-bus", ["dbus-daemon", "--session", "--nofork", "--nosyslog",
                            f"--address=unix:path={runtime}/bus", "--print-address={fd}"])
        if self.atspi:
            self.launch("at-spi-bus", [ATSPI_LAUNCHER, "--launch-immediately"], server=True)
            self._wait("the accessibility bus", self._atspi_up)
        if self.wayland:
            self.launch("weston", ["weston", "--backend=headless-backend.so",
                                   "--socket=wayland-canterly", "--width=1280", "--height=1024",
                                   "--idle-time=0", "--no-config"], server=True)
            self._wait("weston's socket",
                       lambda: os.path.exists(os.path.join(runtime, "wayland-canterly")))
            self.variables["WAYLAND_DISPLAY"] = "wayland-canterly"

    def _enter_private_home(self):
        """Makes a home of the session's own, with its XDG folders and GNOME's settings written
        there as a key file, this process's home until the session stops: no dconf database of
        the caller's is read and nothing is written into the caller's home. A caller that wants
        a home of its own for what it starts sets HOME (and XDG_*) in os.environ after this."""
        home = os.path.join(self.folder, "home")
        private = {"HOME": home}
        for name, folder in HOME_FOLDERS.items():
            private[name] = os.path.join(home, folder)
            os.makedirs(private[name], 0o700)
        settings = os.path.join(private["XDG_CONFIG_HOME"], "glib-2.0", "settings")
        os.makedirs(settings)
        with open(os.path.join(settings, "keyfile"), "w") as file:
            file.write(DESKTOP_SETTINGS)
        self.callers_home = {name: os.environ.get(name) for name in private}
        os.environ.update(private)

    def _leave_private_home(self):
        for name, value in self.callers_home.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        self.callers_home = {}

    def stop(self):
        """Ends every program and server of the session, newest first, and what they started;
        takes away the file systems mounted in its folders and removes them. Returns what is left
        all the same, said in words, or "" when nothing is."""
        folders = [folder for folder in [self.folder] + self.folders if folder]
        runtimes = {os.path.join(self.folder, "runtime")} if self.folder else set()
        runtimes |= set(self.folders)
        # A program's first question to the portals has D-Bus start the document portal, which
        # mounts a file system at XDG_RUNTIME_DIR/doc; ended, it leaves that mounted. Taken away
        # first, while the portal still serves it, then again for one that came later.
        _unmount_under(folders)
        for _, process in reversed(self.processes):
            _end(process)
        self.processes = []
        _end_processes_of(runtimes)
        _unmount_under(folders)
        self._leave_private_home()
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)
        self.folder, self.folders = None, []
        left = [f"the mount {path}" for path in _mounts_under(folders)]
        left += [f"the process {pid} ({_command_of(pid)})" for pid in _processes_of(runtimes)]
        left += [f"the folder {folder}" for folder in folders if os.path.lexists(folder)]
        return f"the session left behind {', '.join(left)}" if left else ""

    def apply(self):
        """Makes this process's environment the session's (for pyatspi and xdotool here)."""
        env = self.env
        os.environ.clear()
        os.environ.update(env)

    def launch(self, name, argv, env=None, server=False, pass_fds=()):
        """Starts a program in the session, in a process group of its own, its output in the
        log NAME; it ends with the session, or with this process however that ends."""
        with open(os.path.join(self.logs, f"{name}.log"), "wb") as output:
            process = subprocess.Popen(
                argv, env=env or self.env, stdin=subprocess.DEVNULL, stdout=output,
                stderr=subprocess.STDOUT, start_new_session=True,
                pass_fds=pass_fds, preexec_fn=_ends_with_us(
                    signal.SIGTERM if server else signal.SIGKILL))
        self.processes.append((name, process))
        return process

    def end(self, process, grace=3.0):
        """Ends a program that launch() started, before the session ends."""
        _end(process, grace)
        self.processes = [entry for entry in self.processes if entry[1] is not process]

    def log_tail(self, name, characters=4000):
        try:
            with open(os.path.join(self.logs, f"{name}.log"), errors="replace") as file:
                return file.read()[-characters:].strip()
        except OSError:
            return ""

    def log_tails(self):
        tails = [(name, self.log_tail(name)) for name, _ in self.processes]
        return "\n".join(f"--- {name} log ---\n{text}" for name, text in tails if text)

    def _server(self, name, argv):
        """Starts a server that writes its display or address to a descriptor once it takes
        clients; returns what it wrote."""
        read_end, write_end = os.pipe()
        try:
            process = self.launch(name, [a.replace("{fd}", str(write_end)) for a in argv],
                                  server=True, pass_fds=(write_end,))
        finally:
            os.close(write_end)
        with os.fdopen(read_end, "rb") as reply:
            line = b""
            deadline = time.monotonic() + STARTUP_SECONDS
            while not line.endswith(b"\n") and time.monotonic() < deadline:
                if select.select([reply], [], [], 0.1)[0]:
                    chunk = os.read(reply.fileno(), 256)
                    if not chunk:
                        break
                    line += chunk
        text = line.decode(errors="replace").strip()
        if not text or process.poll() is not None:
            raise Failure(f"{name} did not start:\n{self.log_tail(name)}")
        return text

    def _wait(self, what, probe):
        deadline = time.monotonic() + STARTUP_SECONDS
        while not probe():
            for name, process in self.processes:
                check(process.poll() is None, f"{name} ended while waiting for {what}:\n"
                                              f"{self.log_tail(name)}")
            check(time.monotonic() < deadline, f"gave up after {STARTUP_SECONDS} s on {what}")
            time.sleep(0.05)

    def _atspi_up(self):
        # Asks for the name's owner only, which does not make the bus start a second launcher.
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
             "string:org.a11y.Bus"], env=self.env, stdin=subprocess.DEVNULL,
            capture_output=True, text=True, timeout=10)
        return "boolean true" in result.stdout


# --- the program's accessibility tree ------------------------------------------------------------


class Game:
    """The program running in a session, and its accessibility tree read afresh on every call."""

    def __init__(self, session, process):
        import pyatspi
        from gi.repository import Atspi

        self.session, self.process, self.pyatspi = session, process, pyatspi
        # A call that the program does not answer fails after 2 s rather than D-Bus's 25 s, so
        # that a hung program fails the waits in time.
        Atspi.set_timeout(2000, 15000)
        self.desktop = pyatspi.Registry.getDesktop(0)
        # Nothing here runs a main loop that would keep a cache up to date, so cache nothing.
        self.desktop.set_cache_mask(Atspi.Cache.NONE)
        self.app = poll("the program on the accessibility bus", self._find_app, timeout=20)
        self.app.set_cache_mask(Atspi.Cache.NONE)

    def _find_app(self):
        check(self.process.poll() is None, f"the program ended with status {self.process.poll()}")
        for index in range(self.desktop.childCount):
            app = self.desktop.getChildAtIndex(index)
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    @property
    def wayland(self):
        return "DISPLAY" not in self.session.variables

    def states(self, acc):
        return {self.pyatspi.stateToString(state) for state in acc.getState().getStates()}

    def has(self, acc, state):
        return state in self.states(acc)

    def role(self, acc):
        return acc.getRoleName()

    def text(self, acc):
        return acc.queryText().getText(0, -1)

    def extents(self, acc):
        box = acc.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    def device_extents(self, acc):
        """The object's place in device pixels, the X server's, as the pointer and the
        screenshots see it: on X11 the program reports its places so, at every scale."""
        return self.extents(acc)

    def walk(self, acc):
        yield acc
        for index in range(acc.childCount):
            child = acc.getChildAtIndex(index)
            if child is not None:
                yield from self.walk(child)

    def windows(self):
        return [self.app.getChildAtIndex(i) for i in range(self.app.childCount)]

    def window(self, caption, role=None):
        """The top-level window with this caption that is on screen now, or None."""
        for window in self.windows():
            if window is not None and window.name == caption and self.has(window, "showing") and (
                    role is None or self.role(window) == role):
                return window
        return None

    def wait_window(self, caption, role=None, timeout=GAME_TIMEOUT):
        return poll(f"the window '{caption}' on screen", lambda: self.window(caption, role),
                    timeout=timeout)

    def find(self, root, role, name=None):
        found = [acc for acc in self.walk(root)
                 if self.role(acc) == role and (name is None or acc.name == name)]
        check(len(found) == 1,
              f"expected one {role} named {name!r} in '{root.name}', found {len(found)}")
        return found[0]

    def describe(self, root):
        lines = []

        def visit(acc, depth):
            states = sorted(self.states(acc) & {"showing", "focused", "active", "checked",
                                                  "selected", "sensitive"})
            lines.append(f"{'  ' * depth}{self.role(acc)} {acc.name!r} {' '.join(states)}")
            for index in range(acc.childCount):
                child = acc.getChildAtIndex(index)
                if child is not None:
                    visit(child, depth + 1)

        visit(root, 0)
        return "\n".join(lines)

    # A label that has no name of its own is found by the control or caption it stands next to.

    # The labels beside a control are found by their places on the desktop, read one after
    # another: a window that a window manager moves meanwhile (Mutter places a window after it
    # was mapped) would pair the control with another row's label, so such a read is no read.
    def _labels(self, window, keep):
        found = []
        for acc in self.walk(window):
            if self.role(acc) == "label" and self.has(acc, "showing"):
                place = self.extents(acc)
                if keep(*place):
                    found.append((place, acc))
        return found

    def label_right_of_now(self, window, anchor):
        """The nearest label to the right of the anchor, level with its middle; None while none
        stands there (the window's first layout may not have placed it yet)."""
        window_place = self.extents(window)
        ax, ay, aw, ah = self.extents(anchor)
        centre = ay + ah / 2
        found = self._labels(window, lambda x, y, w, h: x >= ax + aw and y <= centre <= y + h)
        if self.extents(window) != window_place:
            return None  # moved while read: the places may be of two moments
        return min(found, key=lambda item: item[0][0])[1] if found else None

    def label_below_now(self, window, anchor):
        """The nearest label below the anchor, at its left edge; None while none stands there."""
        window_place = self.extents(window)
        ax, ay, aw, ah = self.extents(anchor)
        found = self._labels(window, lambda x, y, w, h: y >= ay + ah
                             and abs(x - ax) <= max(4, aw // 4))
        if self.extents(window) != window_place:
            return None  # moved while read: the places may be of two moments
        return min(found, key=lambda item: item[0][1])[1] if found else None

    def label_right_of(self, window, anchor, timeout=LABEL_TIMEOUT):
        return poll(f"a label to the right of '{anchor.name}'",
                    lambda: self.label_right_of_now(window, anchor), timeout=timeout)

    def label_below(self, window, anchor, timeout=LABEL_TIMEOUT):
        return poll(f"a label below '{anchor.name}'",
                    lambda: self.label_below_now(window, anchor), timeout=timeout)


# --- input -----------------------------------------------------------------------------------------


def run(*argv, timeout=30):
    return subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=timeout)


def xdotool(*args, check_status=True, timeout=15):
    result = run("xdotool", *args, timeout=timeout)
    if check_status and result.returncode != 0:
        raise Failure(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout


def mapped_window(title, timeout=GAME_TIMEOUT):
    """The X window id of the visible top-level window with exactly this title."""
    try:
        output = xdotool("search", "--sync", "--onlyvisible", "--name", f"^{re.escape(title)}$",
                         timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"the window '{title}' was not mapped within {timeout} s") from None
    ids = output.split()
    check(len(ids) == 1, f"expected one visible window '{title}', found {ids}")
    return ids[0]


def visible_window(title, timeout=20.0):
    """The X window id of the first visible window with exactly this title, as soon as it is
    mapped."""
    def first():
        found = xdotool("search", "--onlyvisible", "--name", f"^{re.escape(title)}$",
                        check_status=False).split()
        return found[0] if found else None

    return poll(f"the window '{title}' to appear", first, timeout=timeout, interval=0.02)


def photograph(window, path):
    """(width, height, rgb bytes) of the X window's pixels, saved to path on the way, or None
    while they cannot be read."""
    if run("import", "-window", window, path).returncode != 0:
        return None
    size = run("identify", "-format", "%w %h", path).stdout.split()
    rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                         timeout=30).stdout
    width, height = int(size[0]), int(size[1])
    return (width, height, rgb) if len(rgb) == 3 * width * height else None


def window_geometry(window):
    """(x, y, width, height) of an X window, its client area, as xdotool reports it."""
    printed = xdotool("getwindowgeometry", window)
    place = re.search(r"Position: (-?\d+),(-?\d+)", printed)
    size = re.search(r"Geometry: (\d+)x(\d+)", printed)
    check(place and size, f"xdotool printed no geometry: {printed!r}")
    return tuple(map(int, place.groups())) + tuple(map(int, size.groups()))


def screenshot(path, window=None, crop=None):
    """Saves the X window with this id (or the part crop, WxH+X+Y, of the screen) as a picture;
    waits until it shows more than a blank window would (8 colours)."""

    def taken():
        argv = ["import", "-window", window or "root"]
        argv += ["-crop", crop, "+repage"] if crop else []
        if run(*argv, path).returncode != 0:
            return False
        colours = run("convert", path, "-format", "%k", "info:").stdout.strip()
        return colours.isdigit() and int(colours) >= 8

    poll(f"a picture of {window or 'the screen'} that is not blank", taken, timeout=10,
         interval=0.2)
    log(f"  saved {path}")


def press(keys, delay=60):
    """Presses and releases the keys (xdotool names) as a keyboard would, through XTEST."""
    log(f"  key {keys}")
    xdotool("key", "--delay", str(delay), *keys.split())


def aim(game, acc):
    """Where on the screen a player clicks the object, in device pixels: a check box's square
    at its left end, anything else in its middle."""
    x, y, w, h = game.device_extents(acc)
    check(w > 0 and h > 0, f"{game.role(acc)} {acc.name!r} has no place on the screen")
    return (x + min(7, w // 2) if game.role(acc) == "check box" else x + w // 2), y + h // 2


def click(game, acc):
    """The pointer's left button on the object, where aim() says."""
    x, y = aim(game, acc)
    log(f"  click {game.role(acc)} {acc.name!r} at {x},{y}")
    xdotool("mousemove", "--sync", str(x), str(y), "click", "1")


def act(game, acc, *names):
    """Runs the first of the named AT-SPI actions that the object offers."""
    action = acc.queryAction()
    offered = [action.getName(i) for i in range(action.nActions)]
    for name in names:
        if name in offered:
            log(f"  {name} on {game.role(acc)} {acc.name!r}")
            check(action.doAction(offered.index(name)), f"{name} on {acc.name!r} failed")
            return
    raise Failure(f"{game.role(acc)} {acc.name!r} offers {offered}, none of {list(names)}")


def expect_active(game, window):
    """Waits for the program to make the window the one that takes the keyboard."""
    poll(f"'{window.name}' to become the active window", lambda: game.has(window, "active"),
         timeout=STEP_TIMEOUT)


def focus_like_a_window_manager(game, window):
    """Gives the window the input focus, as a desktop's window manager would."""
    xdotool("windowfocus", "--sync", mapped_window(window.name))
    expect_active(game, window)


def open_menu(game, window, menu, how="keyboard", focus=True):
    """Opens the window's menu (its caption without the access key's &); returns the popup.
    By keyboard, Alt and the access key; File is the only one that has one, Right goes on.
    With focus, the window is given the keyboard first, as a window manager gives it back when
    a window over it closes; without, it must have the keyboard already."""
    item = game.find(window, "menu item", menu)
    if how == "action":
        return item
    if how == "pointer":
        click(game, item)
    else:
        if focus:
            focus_like_a_window_manager(game, window)
        else:
            expect_active(game, window)
        press("alt+i")
        if menu != "File":
            highlighted_first(game, popup_of(game, game.find(window, "menu item", "File")))
            press("Right")
    popup = popup_of(game, item)
    if how == "keyboard":
        highlighted_first(game, popup)
    return popup


def popup_of(game, item):
    return poll(f"the menu '{item.name}' to open",
                lambda: next((acc for acc in game.walk(item)
                              if game.role(acc) == "popup menu" and game.has(acc, "showing")),
                             None), timeout=STEP_TIMEOUT)


def menu_items(game, popup):
    return [acc for acc in game.walk(popup) if game.role(acc) == "menu item"]


def highlighted_first(game, popup):
    """Waits for a menu opened by keyboard to highlight its first item, which keys then move from."""
    first = menu_items(game, popup)[0]
    poll(f"'{first.name}' to be the highlighted item", lambda: game.has(first, "focused"),
         timeout=STEP_TIMEOUT)


def choose(game, window, menu, name, how="keyboard", focus=True):
    """Chooses the item of the window's menu: by keyboard with the arrows from the first item
    and Return (or the access key x for Exit), with the pointer, or by its AT-SPI action. focus
    as for open_menu."""
    popup = open_menu(game, window, menu, how, focus)
    item = game.find(popup if how != "action" else window, "menu item", name)
    if how == "action":
        act(game, item, "Click", "Press")
    elif how == "pointer":
        click(game, item)
    else:
        items = menu_items(game, popup)
        if name == "Exit":
            press("x")
            return
        for _ in range(items.index(item)):
            press("Down")
        poll(f"'{name}' to be the highlighted item", lambda: game.has(item, "focused"),
             timeout=STEP_TIMEOUT)
        press("Return")


# --- the steps of a race -----------------------------------------------------------------------


def name_of(acc):
    """An accessible's name, None for no accessible (a probe's "not there yet")."""
    return None if acc is None else acc.name


def score_value(game, race):
    box = game.find(race, "text", "Your score")
    text = game.text(box)
    check(re.fullmatch(r"-?\d+(\.\d+)?", text), f"the score reads {text!r}, not as a number")
    return text


def horse_boxes(game, form):
    return [game.find(form, "check box", f"Horse {n} will win") for n in (1, 2)]


def odds_of(game, form):
    """Waits for the betting window's first tick to fill in the odds; returns both."""

    def shown():
        return [name_of(game.label_right_of_now(form, box)) for box in horse_boxes(game, form)]

    def filled():
        values = shown()
        return values if all(re.fullmatch(r"[2-9]|10", value or "") for value in values) else None

    odds = poll("the odds labels to show a whole number from 2 to 10", filled,
                timeout=LABEL_TIMEOUT, seen=lambda: f"{shown()} (None: no label there yet)")
    log(f"  odds {odds[0]} and {odds[1]}")
    return int(odds[0]), int(odds[1])


def betting_form_ready(game, score="100", keyboard=True):
    """Waits for the betting window and its first tick, which draws the odds and writes the score
    the stake is out of; until then a second race's window still shows the first race's odds.
    With keyboard, waits for its X window to be mapped too, for keys and clicks to reach it.
    Returns the window, its stake box, its two horse boxes and the odds."""
    form = game.wait_window(BETTING_FORM)
    if keyboard:
        mapped_window(BETTING_FORM)
    stake = game.find(form, "text", "Place your Bet:")

    def out_of():
        return name_of(game.label_right_of_now(form, stake))

    poll(f"the label 'Out of {score}' to the right of 'Place your Bet:'",
         lambda: out_of() == f"Out of {score}", timeout=LABEL_TIMEOUT,
         seen=lambda: f"{out_of()!r}" if out_of() is not None else "no label there")
    odds = odds_of(game, form)
    return form, stake, horse_boxes(game, form), odds


def type_stake(game, form, stake, text, how="keyboard"):
    """Replaces the stake box's text: a click into it (or Tab to it), then Ctrl+A and the text
    typed; by action, the text set through AT-SPI's editable text."""
    if how == "action":
        editable = stake.queryEditableText()
        check(editable.setTextContents(text), "the stake box refused its new text")
    else:
        if how == "pointer":
            click(game, stake)
            poll("the stake box to have the keyboard focus", lambda: game.has(stake, "focused"),
                 timeout=STEP_TIMEOUT)
        else:
            tab_to(game, form, stake)
        press("ctrl+a")
        xdotool("type", "--delay", "60", text)
    poll(f"the stake box to hold {text!r}", lambda: game.text(stake) == text, timeout=STEP_TIMEOUT)


def tab_to(game, window, acc):
    """Once the window has the keyboard: Tab until the object has the focus, at most 5 times."""
    expect_active(game, window)
    poll(f"a control of '{window.name}' to have the keyboard focus",
         lambda: any(game.has(a, "focused") for a in game.walk(window)), timeout=STEP_TIMEOUT)
    for _ in range(5):
        if game.has(acc, "focused"):
            return
        before = focused_control(game, window)
        press("Tab")
        poll(f"the focus to move on from {before} on Tab",
             lambda: focused_control(game, window) not in (None, before), timeout=STEP_TIMEOUT)
    check(game.has(acc, "focused"), f"'{acc.name}' did not take the keyboard focus in 5 Tabs; "
                                    f"{focused_control(game, window)} has it")


def focused_control(game, window):
    """The role and name of the window's control that has the keyboard focus, or None."""
    return next(((game.role(a), a.name) for a in game.walk(window) if game.has(a, "focused")),
                None)


def place_bet(game, form, box, how="keyboard"):
    """Ticks the horse's box: Tab to it and Space, a click, or AT-SPI's Toggle."""
    check(not game.has(box, "checked"), f"'{box.name}' is ticked before the bet")
    if how == "action":
        act(game, box, "Toggle", "Press", "Click")
    elif how == "pointer":
        click(game, box)
    else:
        tab_to(game, form, box)
        press("space")


def label_reads(game, window, caption, where, text, timeout=STEP_TIMEOUT):
    """Waits for the label to the right of (where="right") or below ("below") the label
    `caption` to read `text`; returns it. Both are looked for afresh on every probe: while the
    window's layout settles (its first frames, a refit to its screen), another label may stand
    there for a moment."""
    anchor = game.find(window, "label", caption)
    nearest = game.label_right_of_now if where == "right" else game.label_below_now

    def probe():
        label = nearest(window, anchor)
        return label if label is not None and label.name == text else None

    return poll(f"the label {where} of '{caption}' to read {text!r}", probe, timeout=timeout,
                seen=lambda: f"{name_of(nearest(window, anchor))!r} (None: no label there)")


def expect_race_shows_bet(game, race, horse, odds):
    """Waits for the race window to say "Racing", the bet and its odds, the chosen horse's
    first; returns the status label."""
    mine, other = (odds[0], odds[1]) if horse == 1 else (odds[1], odds[0])
    status = label_reads(game, race, "Horse1:", "right", "Racing")
    log("  status: Racing")
    label_reads(game, race, "Your bet:", "below", f"Horse {horse}")
    label_reads(game, race, "Odds", "below", f"{mine}:{other}")
    return status


def result_message(game, horse=1):
    """Waits for the result's message box; returns it and its one text, which must settle a bet
    on the horse."""
    message = game.wait_window(MESSAGE, "alert")
    texts = [acc.name for acc in game.walk(message) if game.role(acc) == "label" and acc.name]
    check(len(texts) == 1, f"the message box says {texts}, expected one text")
    outcome = texts[0]
    log(f"  message: {outcome!r}")
    other = 3 - horse
    check(outcome in (f"Horse {horse} won!  You won the bet!",
                      f"Horse {other} won!  You lost the bet!"),
          f"{outcome!r} does not settle a bet on horse {horse}")
    return message, outcome


def expect_message_closed(game):
    poll("the message box to close", lambda: game.window(MESSAGE, "alert") is None, timeout=STEP_TIMEOUT)


def dismiss_result(game, message, how="keyboard"):
    """Return on the message box once it has the keyboard, a click on its OK, or AT-SPI's Press
    on OK; waits for it to close."""
    ok = game.find(message, PUSH_BUTTON, "OK")
    if how == "action":
        act(game, ok, "Press", "Click")
    elif how == "pointer":
        click(game, ok)
    else:
        expect_active(game, message)
        press("Return")
    expect_message_closed(game)


def expected_score(score, won, stake, mine, other):
    """The score after a bet, worked out as the game does: the stake times the odds' ratio, the
    sum kept as its text of 15 significant digits, then rounded to cents with an exact half
    cent to the even neighbour (a half cent of the text, not of the binary value)."""
    value = float(score) + (float(stake) * (other / mine) if won else -float(stake))
    cents = float(f"{value:.15g}") * 100
    whole = math.floor(cents)
    if cents - whole > 0.5 or (cents - whole == 0.5 and whole % 2):
        whole += 1
    return whole / 100


def expect_settled(game, race, status, score, outcome, horse=1, stake="10", odds=(0, 0)):
    """After the result was dismissed: the score, "What happened:" and the status follow from
    the outcome of the bet. Returns the new score."""
    won = outcome.startswith(f"Horse {horse} ")
    mine, other = (odds[0], odds[1]) if horse == 1 else (odds[1], odds[0])
    expected = expected_score(score, won, stake, mine, other)
    poll("the score to change", lambda: score_value(game, race) != score, timeout=STEP_TIMEOUT)
    new = score_value(game, race)
    log(f"  score {score} -> {new}")
    check(abs(float(new) - expected) < 0.001,
          f"score {new} after {'winning' if won else 'losing'} {stake} on horse {horse} at "
          f"odds {mine}:{other} from {score}; expected {expected}")
    check(not re.search(r"\.\d\d\d", new), f"the score {new} has more than two decimals")
    winner = outcome.split(" won!")[0]
    label_reads(game, race, "What happened:", "below", winner)
    poll("the status to say 'Not Racing'", lambda: status.name == "Not Racing", timeout=STEP_TIMEOUT)
    return new


def bet_by_keys(game, score):
    """From the betting window on screen to the race by the keyboard alone: Space on
    "Horse 1 will win", which has the focus. Returns the race window, its status label and the
    odds."""
    form, _stake, (horse1, _), odds = betting_form_ready(game, score)
    expect_active(game, form)
    poll("'Horse 1 will win' to have the keyboard focus", lambda: game.has(horse1, "focused"),
         timeout=STEP_TIMEOUT)
    press("space")
    race = game.wait_window(RACE_WINDOW)
    mapped_window(RACE_WINDOW)
    return race, expect_race_shows_bet(game, race, 1, odds), odds


def keys_during_a_race(game, score, keys, what, attempts=4):
    """Bets by the keyboard (bet_by_keys) and calls keys(race, status) while the race runs: it
    returns True once its keys were through, False when the race ended first. Then the result
    is dismissed, the score checked and Ctrl+N plays again, up to `attempts` races. Returns the
    race window and the last result's message box, which is still up."""
    for attempt in range(1, attempts + 1):
        log(f"- race {attempt} for {what}")
        race, status, odds = bet_by_keys(game, score)
        through = keys(race, status)
        message, outcome = result_message(game)
        if through:
            return race, message
        check(attempt < attempts, f"no race of {attempts} lasted long enough for {what}")
        log("  the race ended before the keys were through; once more")
        dismiss_result(game, message)
        score = expect_settled(game, race, status, score, outcome, odds=odds)
        expect_active(game, race)
        press("ctrl+n")
        poll("the race window to leave the screen", lambda: game.window(RACE_WINDOW) is None,
             timeout=STEP_TIMEOUT)


@dataclass
class Race:
    window: object  # the race window
    form: object  # the betting window, hidden now
    score: str  # after the settlement
    outcome: str  # the message's text
    odds: tuple  # (horse 1's, horse 2's)


def play_race(game, score="100", horse=1, stake="10", how="keyboard"):
    """One race from the betting window on screen to the settled score: the stake typed (when it
    is not the one the box holds), the bet placed, the race window's texts, the result message,
    dismissed, and the score; each checked. how: keyboard, pointer or action (AT-SPI)."""
    form, stake_box, boxes, odds = betting_form_ready(game, score, keyboard=how != "action")
    if game.text(stake_box) != stake:
        type_stake(game, form, stake_box, stake, how)
    place_bet(game, form, boxes[horse - 1], how)
    race = game.wait_window(RACE_WINDOW)
    poll("the betting window to leave the screen", lambda: game.window(BETTING_FORM) is None,
         timeout=STEP_TIMEOUT)
    check(game.has(boxes[horse - 1], "checked"), f"the bet is placed but '{boxes[horse - 1].name}'"
                                                 " is not ticked")
    status = expect_race_shows_bet(game, race, horse, odds)
    message, outcome = result_message(game, horse)
    check(score_value(game, race) == score, "the score changed before the message closed")
    dismiss_result(game, message, how)
    new = expect_settled(game, race, status, score, outcome, horse, stake, odds)
    return Race(race, form, new, outcome, odds)


def expect_unticked(game, form):
    for box in horse_boxes(game, form):
        check(not game.has(box, "checked"), f"'{box.name}' is still ticked")


def expect_exit(game, timeout=STEP_TIMEOUT):
    """After File > Exit: the program ends, with status 0."""
    try:
        status = game.process.wait(timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"the program is still running {timeout} s after File > Exit") from None
    check(status == 0, f"the program ended with status {status}")
    log("  the program ended with status 0")


# --- running a test ----------------------------------------------------------------------------


def diagnose(session, process, folder):
    """Saves what the screen and the accessibility tree show, for the failure report."""
    try:
        if "DISPLAY" in session.variables:
            run("import", "-window", "root", os.path.join(folder, "failure.png"))
        if process.poll() is None:
            game = Game(session, process)
            with open(os.path.join(folder, "failure-atspi.txt"), "w") as out:
                out.write("\n".join(game.describe(w) for w in game.windows() if w is not None))
        log(f"the screen and the accessibility tree went to {folder}/failure.*")
    except Exception as error:  # a report of what broke must not hide it
        log(f"(no failure report: {error})")


def run_game(program, play, wayland=False, keyboard=True, env=None, screen=DEFAULT_SCREEN,
             logs=None, prepare=None):
    """Runs play(game) on the program in a private session with the accessibility bus, on Xvfb
    or natively under headless weston; returns the exit status: 0 passed, 1 failed, 77 skipped
    because a tool is missing. prepare(session) sets the desktop up before the program starts."""
    # Only looked for: pyatspi finds its bus when first imported, inside the session below.
    if importlib.util.find_spec("pyatspi") is None:
        log(f"skipped: needs pyatspi for {sys.executable} (Debian package python3-pyatspi)")
        return SKIPPED
    if not os.access(program, os.X_OK):
        log(f"FAILED: the program '{program}' is not an executable file")
        return 1
    raise_on_signals()
    try:
        if keyboard and not wayland:
            need("xdotool", "xdotool")
        with Session(x11=not wayland, wayland=wayland, atspi=True, screen=screen,
                     logs=logs) as session:
            session.apply()
            if prepare:
                prepare(session)
            game_env = dict(session.env, QT_QPA_PLATFORM="wayland" if wayland else "xcb",
                            QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **(env or {}))
            process = session.launch("canterly", [program], env=game_env)
            try:
                return verdict(session, lambda: play(Game(session, process)),
                               on_failure=lambda: logs and diagnose(session, process, logs))
            finally:
                if process.poll() is None:
                    os.kill(process.pid, signal.SIGCONT)  # a stopped program would not end on TERM
    except (Stopped, MissingTool, Failure) as error:
        return _status_of_a_session_that_failed(error)


def verdict(session, test, on_failure=None):
    """Runs test() in the session and says how it went: 0 (and "passed"), or 1 when it raised a
    Failure (said, with on_failure() called and the session's logs)."""
    try:
        test()
    except Failure as failure:
        log(f"FAILED: {failure}")
        if on_failure:
            on_failure()
        log(session.log_tails())
        return 1
    log("passed")
    return 0


def _status_of_a_session_that_failed(error):
    """The exit status, once said why, when a session could not start or was stopped."""
    if isinstance(error, MissingTool):
        log(f"skipped: {error}")
        return SKIPPED
    if isinstance(error, (Stopped, LeftBehind)):
        log(f"FAILED: {error}")
    else:
        log(f"FAILED: the session did not start: {error}")
    return 1


def run_on_x(program, test, env=None, logs=None, prepare=None):
    """Runs test(session, process) on the program under a private X server and session bus, with
    no accessibility bus (the program is watched through the X server: pictures, xdotool), its
    output in LOGS/canterly.log; prepare(session), if given, runs in the session first. Returns
    the exit status: 0 passed, 1 failed, 77 skipped because a tool is missing."""
    if not os.access(program, os.X_OK):
        log(f"FAILED: the program '{program}' is not an executable file")
        return 1
    raise_on_signals()
    try:
        with Session(x11=True, logs=logs) as session:
            session.apply()

            def prepared_test():
                if prepare:
                    prepare(session)
                process = session.launch("canterly", [program], env=dict(
                    session.env, QT_QPA_PLATFORM="xcb", **(env or {})))
                test(session, process)

            return verdict(session, prepared_test)
    except (Stopped, MissingTool, Failure) as error:
        return _status_of_a_session_that_failed(error)


def load_x_resources(session, resources):
    """Merges X resources (e.g. "Xft.dpi: 144") into the session's X server, as a desktop's
    settings daemon does."""
    xrdb = need("xrdb", "x11-xserver-utils")
    loaded = subprocess.run([xrdb, "-merge"], input=resources + "\n", env=session.env,
                            capture_output=True, text=True, timeout=15)
    if loaded.returncode != 0:
        raise Failure(f"xrdb -merge failed: {loaded.stderr.strip()}")


def run_in_session(argv):
    """player.py session [--x11] [--atspi] [--wayland] [--screen WxHxD] [--logs DIR] -- COMMAND:
    runs the command in a Session; its exit status, 77 when a tool is missing."""
    import argparse

    parser = argparse.ArgumentParser(prog="player.py session", description=run_in_session.__doc__)
    parser.add_argument("--x11", action="store_true")
    parser.add_argument("--atspi", action="store_true")
    parser.add_argument("--wayland", action="store_true")
    parser.add_argument("--screen", default=DEFAULT_SCREEN)
    parser.add_argument("--logs")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args(argv)
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")
    raise_on_signals()
    try:
        with Session(x11=args.x11, atspi=args.atspi, wayland=args.wayland, screen=args.screen,
                     logs=args.logs) as session:
            child = subprocess.Popen(command, env=session.env, stdin=subprocess.DEVNULL,
                                     preexec_fn=_ends_with_us(signal.SIGTERM))
            try:
                status = child.wait()
            except Stopped as stopped:
                child.send_signal(stopped.signum)
                child.wait()
                return 128 + stopped.signum
            return 128 - status if status < 0 else status
    except MissingTool as missing:
        log(f"skipped: {missing}")
        return SKIPPED
    except (Failure, Stopped) as error:
        return _status_of_a_session_that_failed(error)


def main(argv):
    import argparse

    if argv[1:2] == ["session"]:
        return run_in_session(argv[2:])

    parser = argparse.ArgumentParser(
        prog="player.py race", description="One race of 10 on horse 1 in a private session, "
        "then File > Exit; exit status 0 passed, 1 failed, 77 skipped.")
    parser.add_argument("--pointer", action="store_true",
                        help="click the horse box, OK, File and Exit (default: the keyboard)")
    parser.add_argument("--wm-class", help="the X class both parts of the betting window's "
                        "WM_CLASS must be, as a desktop entry's StartupWMClass names it")
    parser.add_argument("program")
    if argv[1:2] != ["race"]:
        parser.print_usage(sys.stderr)
        return 64
    args = parser.parse_args(argv[2:])
    how = "pointer" if args.pointer else "keyboard"

    def play(game):
        if args.wm_class:
            found = run("xprop", "-id", mapped_window(BETTING_FORM), "WM_CLASS").stdout
            check(found.strip().endswith(f'= "{args.wm_class}", "{args.wm_class}"'),
                  f"the betting window's {found.strip()!r}; expected {args.wm_class!r} twice")
        race = play_race(game, how=how)
        choose(game, race.window, "File", "Exit", how)
        expect_exit(game)

    return run_game(os.path.abspath(args.program), play)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
