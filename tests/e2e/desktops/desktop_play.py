#!/usr/bin/python3
"""A whole game on one desktop's compositor, started headless, natively or through Xwayland.

Usage:
    desktop_play.py CANTERLY KWIN_KEYS COMPOSITOR MODE LOGS
COMPOSITOR is weston, mutter, kwin or sway; MODE is wayland (the game on the compositor's own
protocol), xwayland (the game told to use xcb) or desktop (nothing told: the game chooses for
the desktop, which is GNOME's under mutter, KDE's under KWin). KWIN_KEYS is the helper that
presses keys through KWin's fake input ('-' if it was not built).

In a private session with the accessibility bus, places a bet of 10 on horse 1 (Space where
keys can be sent, else the box's own action), reads the result's message and dismisses it,
checks the score, tries the menus by keyboard (Alt+I, Right, Left, Escape, Alt+I, Right,
Return for About, Alt+O) where keys can be sent, goes back to betting with Play again and ends
with Exit. On X11 (Xwayland) it also checks that the message stands over the race window.
Keys: xdotool on Xwayland (not weston's), KWIN_KEYS on KWin; none on mutter, weston and sway
natively (in headless sway wtype's keys do not reach the game).

Exit status: 0 passed, 1 failed, 77 skipped (a compositor or tool is missing).
"""

import glob
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import player  # noqa: E402
from player import (Failure, betting_form_ready, check, expect_unticked, log, poll,  # noqa: E402
                    result_message)

SOCKET = "wayland-canterly-desktop"
SCREEN = (1366, 768)


def skip(reason):
    print(f"skipped: {reason}", flush=True)
    return 77


class Desktop:
    """The compositor, started in the session; where its X display is, and how keys reach it."""

    def __init__(self, session, compositor, logs):
        self.session, self.compositor, self.logs = session, compositor, logs
        self.runtime = session.variables["XDG_RUNTIME_DIR"]
        self.display = None
        self.xauthority = None
        width, height = SCREEN
        env = dict(session.env)
        env.pop("DISPLAY", None)
        if compositor == "weston":
            argv = ["weston", "--backend=headless-backend.so", f"--socket={SOCKET}",
                    f"--width={width}", f"--height={height}", "--idle-time=0", "--no-config",
                    "--xwayland"]
        elif compositor == "mutter":
            argv = ["mutter", "--headless", "--wayland", "--virtual-monitor",
                    f"{width}x{height}", f"--wayland-display={SOCKET}"]
        elif compositor == "kwin":
            # Debian gives kwin_wayland a file capability that a container may not grant: a
            # copy without it runs the same. Fake input is for trusted clients only.
            program = os.path.join(self.runtime, "kwin_wayland")
            shutil.copy("/usr/bin/kwin_wayland", program)
            env["KWIN_WAYLAND_NO_PERMISSION_CHECKS"] = "1"
            argv = [program, "--virtual", "--xwayland", "--socket", SOCKET, "--width",
                    str(width), "--height", str(height)]
        else:  # sway, which refuses to run as root: then as nobody, in a folder of nobody's
            self.runtime = tempfile.mkdtemp(prefix="canterly-sway.")
            session.folders.append(self.runtime)
            env["XDG_RUNTIME_DIR"] = self.runtime
            config = os.path.join(self.runtime, "sway.config")
            with open(config, "w") as file:
                file.write("xwayland force\n")
            env.update(WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                       WLR_RENDERER="pixman", WLR_HEADLESS_OUTPUTS="1")
            argv = ["sway", "--debug", "-c", config]  # its log names its X display
            if os.getuid() == 0:
                nobody = pwd.getpwnam("nobody")
                for path in (self.runtime, config):
                    os.chown(path, nobody.pw_uid, nobody.pw_gid)
                argv = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
                        "--clear-groups", "--"] + argv
        self.process = session.launch(compositor, argv, env=env)
        if compositor == "sway":
            # The game finds the socket by its whole path, outside its own runtime folder.
            self.socket = poll("sway's socket", lambda: next(
                (p for p in glob.glob(os.path.join(self.runtime, "wayland-*"))
                 if not p.endswith(".lock")), None), timeout=15)
        else:
            self.socket = SOCKET
            poll(f"{compositor}'s socket",
                 lambda: os.path.exists(os.path.join(self.runtime, SOCKET)), timeout=15)
        if self.process.poll() is not None:
            raise Failure(f"{compositor} ended at start:\n{session.log_tail(compositor)}")

    def find_x_display(self):
        """The Xwayland display that the compositor offers: its Xwayland's, or the X lock file
        that it holds for an Xwayland that it starts when a client comes."""

        def locked():
            pids = {self.process.pid} | set(self.children())
            said = re.search(r"Starting Xwayland on (:\d+)", self.session.log_tail(
                self.compositor, 200000))
            if said:
                return said[1]
            for pid in pids:  # a running Xwayland names its display
                try:
                    with open(f"/proc/{pid}/cmdline", "rb") as file:
                        words = file.read().decode(errors="replace").split("\0")
                except OSError:
                    continue
                if words and words[0].endswith("Xwayland"):
                    shown = [word for word in words if re.fullmatch(r":\d+", word)]
                    if shown:
                        return shown[0]
            for lock in sorted(glob.glob("/tmp/.X*-lock")):
                try:
                    with open(lock) as file:
                        if int(file.read().strip()) in pids:
                            return ":" + re.search(r"\.X(\d+)-lock", lock).group(1)
                except (OSError, ValueError):
                    pass
            return None

        self.display = poll(f"{self.compositor}'s Xwayland display", locked, timeout=15)
        if self.compositor == "sway" and os.getuid() == 0:
            # Xwayland lets in its own user's clients only; the game runs as root.
            nobody = pwd.getpwnam("nobody")
            poll("sway's Xwayland to let root in", lambda: subprocess.run(
                ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
                 "--clear-groups", "--", "xhost", "+si:localuser:root"],
                env=dict(self.session.env, DISPLAY=self.display), capture_output=True,
                timeout=15).returncode == 0, timeout=15, interval=0.2)
        auths = glob.glob(os.path.join(self.runtime, ".mutter-Xwaylandauth.*"))
        self.xauthority = auths[0] if auths else None
        return self.display

    def children(self):
        found = []
        for status in glob.glob("/proc/[0-9]*/status"):
            try:
                with open(status) as file:
                    text = file.read()
                if re.search(rf"^PPid:\s+{self.process.pid}$", text, re.M):
                    found.append(int(status.split("/")[2]))
            except OSError:
                pass
        return found

    def x_env(self):
        env = dict(self.session.env, DISPLAY=self.display)
        if self.xauthority:
            env["XAUTHORITY"] = self.xauthority
        return env


class Keys:
    """Presses keys as a keyboard would, by whatever means the desktop offers; None if none."""

    def __init__(self, argv, env):
        self.argv, self.env = argv, env

    def press(self, *chords):
        for chord in chords:
            log(f"  key {chord}")
            result = subprocess.run(self.argv(chord), env=self.env, capture_output=True,
                                    text=True, timeout=15)
            if result.returncode != 0:
                raise Failure(f"could not press {chord}: {result.stderr.strip()}")
            time.sleep(0.3)


def act(tree, acc, what):
    """The control's own first action (toggle, press, trigger), as an assistive tool would."""
    log(f"  action on {what}")
    acc.queryAction().doAction(0)


def x_geometry(env, title):
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                          f"^{re.escape(title)}$"], env=env, capture_output=True, text=True,
                         timeout=15).stdout.split()
    if not ids:
        return None
    out = subprocess.run(["xdotool", "getwindowgeometry", ids[-1]], env=env,
                         capture_output=True, text=True, timeout=15).stdout
    position = re.search(r"Position: (-?\d+),(-?\d+)", out)
    size = re.search(r"Geometry: (\d+)x(\d+)", out)
    if not position or not size:
        return None
    return (int(position[1]), int(position[2]), int(size[1]), int(size[2]))


def expect_message_over_race(env):
    race = poll("the race window's place on X", lambda: x_geometry(env, "And there off!"))
    message = poll("the message's place on X", lambda: x_geometry(env, "Canterly"))
    cx, cy = message[0] + message[2] / 2, message[1] + message[3] / 2
    log(f"  race window at {race}, message at {message}")
    check(race[0] <= cx <= race[0] + race[2] and race[1] <= cy <= race[1] + race[3],
          f"the message {message} does not stand over the race window {race}")
    check(abs(cx - (race[0] + race[2] / 2)) <= race[2] / 4 and
          abs(cy - (race[1] + race[3] / 2)) <= race[3] / 4,
          f"the message {message} is not centred over the race window {race}")


def showing_popup(tree, race, menu_name):
    item = tree.find(race, "menu item", menu_name)
    return next((acc for acc in tree.walk(item)
                 if tree.role(acc) == "popup menu" and tree.has(acc, "showing")), None)


def expect_menu(tree, race, menu_name, highlighted):
    menu = poll(f"the {menu_name} menu to open", lambda: showing_popup(tree, race, menu_name),
                timeout=5)
    item = tree.find(menu, "menu item", highlighted)
    poll(f"'{highlighted}' to be highlighted", lambda: tree.has(item, "focused"), timeout=5)
    log(f"  the {menu_name} menu is open on '{highlighted}'")


def expect_no_menu(tree, race):
    poll("the menus to close", lambda: not showing_popup(tree, race, "File") and
         not showing_popup(tree, race, "Help"), timeout=5)
    log("  no menu open")


def try_menus(tree, race, keys):
    keys.press("alt+i")
    expect_menu(tree, race, "File", "Exit")
    keys.press("Right")
    expect_menu(tree, race, "Help", "About")
    keys.press("Left")
    expect_menu(tree, race, "File", "Exit")
    keys.press("Escape")
    # Escape leaves the menu bar in keyboard mode or closes it, as on every desktop.
    if showing_popup(tree, race, "File"):
        keys.press("Escape")
    expect_no_menu(tree, race)
    keys.press("Escape")
    keys.press("alt+i", "Right")
    expect_menu(tree, race, "Help", "About")
    keys.press("Return")
    about = poll("the About window", lambda: tree.window("Canterly v1.0"), timeout=10)
    log("  About window open")
    poll("the About window to have the keyboard", lambda: tree.has(about, "active"), timeout=5)
    keys.press("alt+o")
    poll("the About window to close", lambda: tree.window("Canterly v1.0") is None, timeout=5)
    log("  About window closed by Alt+O")


def play(program, kwin_keys, compositor, mode, logs):
    tools = {"weston": "weston", "mutter": "mutter", "kwin": "kwin_wayland", "sway": "sway"}
    if not shutil.which(tools[compositor]):
        return skip(f"needs {tools[compositor]} (Debian package "
                    f"{ {'kwin': 'kwin-wayland'}.get(compositor, compositor)})")
    if mode != "wayland" and not shutil.which("Xwayland"):
        return skip("needs Xwayland (Debian package xwayland)")
    if compositor == "weston" and not glob.glob("/usr/lib/*/libweston-*/headless-backend.so"):
        return skip("needs weston's headless backend")
    x11 = mode == "xwayland" or (mode == "desktop" and compositor == "mutter")
    with player.Session(atspi=True, logs=logs) as session:
        session.folders = []
        try:
            return play_in(session, program, kwin_keys, compositor, mode, x11)
        finally:
            for process_name, process in list(session.processes):
                session.end(process)
            for folder in session.folders:
                shutil.rmtree(folder, ignore_errors=True)


def play_in(session, program, kwin_keys, compositor, mode, x11):
    session.apply()  # pyatspi finds the accessibility bus through this environment
    desktop = Desktop(session, compositor, session.logs)
    env = dict(session.env, WAYLAND_DISPLAY=desktop.socket,
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_SESSION_TYPE="wayland")
    env.pop("QT_QPA_PLATFORM", None)
    if mode != "wayland":
        desktop.find_x_display()
        env.update(desktop.x_env())
    if not x11 and "ASAN_OPTIONS" in env:
        # Under the sanitizers: Qt 6.4's Wayland plugin leaves libwayland-client's proxies
        # allocated at exit, which the leak checker would count; the X11 runs keep it.
        env["ASAN_OPTIONS"] += ":detect_leaks=0"
    if mode == "wayland":
        env["QT_QPA_PLATFORM"] = "wayland"
    elif mode == "xwayland":
        env["QT_QPA_PLATFORM"] = "xcb"
    else:  # as the desktop's own session would start it
        env["XDG_CURRENT_DESKTOP"] = {"mutter": "GNOME", "kwin": "KDE",
                                      "sway": "sway", "weston": "weston"}[compositor]
    keys = None
    if x11 and compositor == "weston":
        log("  weston's X window manager gives the keyboard to a window on a click only")
    elif x11:
        if shutil.which("xdotool"):
            keys = Keys(lambda chord: ["xdotool", "key", "--delay", "60", chord], env)
    elif compositor == "kwin" and kwin_keys != "-":
        keys = Keys(lambda chord: [kwin_keys, chord], env)
    elif compositor == "sway":
        log("  keys through wtype's virtual keyboard do not reach the game in headless sway")
    log(f"{compositor}, {mode}: keys by {'none' if keys is None else keys.argv('x')[0]}")

    game = session.launch("canterly", [program], env=env)
    try:
        tree = player.Game(session, game)
        form, stake, (horse1, _), odds = betting_form_ready(tree, "100", keyboard=False)
        if x11:
            check(x_geometry(env, "Betting form") is not None,
                  "the betting window is not an X11 window on Xwayland")
            log("  the game runs through Xwayland")
        if keys:
            poll("the betting window to have the keyboard", lambda: tree.has(form, "active"),
                 timeout=10)
            poll("'Horse 1 will win' to have the focus", lambda: tree.has(horse1, "focused"),
                 timeout=5)
            keys.press("space")
        else:
            act(tree, horse1, "'Horse 1 will win'")
        race = poll("the race window", lambda: tree.window("And there off!"), timeout=10)
        status = player.expect_race_shows_bet(tree, race, 1, odds)
        message, outcome = result_message(tree)
        if x11 and compositor == "weston":
            # Its X window manager places every new window itself, a message too.
            log(f"  weston places the message at {x_geometry(env, 'Canterly')}, the race "
                f"window at {x_geometry(env, 'And there off!')}")
        elif x11:
            expect_message_over_race(env)
        if keys:
            poll("the message to have the keyboard", lambda: tree.has(message, "active"),
                 timeout=5)
            keys.press("Return")
        else:
            act(tree, tree.find(message, "push button", "OK"), "OK")
        poll("the message to close", lambda: tree.window("Canterly", "alert") is None,
             timeout=5)
        score = player.expect_settled(tree, race, status, "100", outcome, odds=odds)
        if keys:
            poll("the race window to have the keyboard", lambda: tree.has(race, "active"),
                 timeout=10)
            try_menus(tree, race, keys)
            keys.press("ctrl+n")
        else:
            log("  no keys on this desktop: the menus by keyboard are not tried")
            item = tree.find(race, "menu item", "Play again")
            poll("'Play again' to be available", lambda: tree.has(item, "enabled"), timeout=5)
            act(tree, item, "'Play again'")
        form, stake, (horse1, _), _ = betting_form_ready(tree, score, keyboard=False)
        expect_unticked(tree, form)
        log("  back at the betting window with new odds")
        if keys:
            poll("the betting window to have the keyboard", lambda: tree.has(form, "active"),
                 timeout=10)
            keys.press("ctrl+q")
        else:
            act(tree, tree.find(race, "menu item", "Exit"), "'Exit'")
        try:
            ended = game.wait(10)
        except subprocess.TimeoutExpired:
            raise Failure("the program is still running 10 s after it was told to end")
        check(ended == 0, f"the program ended with status {ended}")
        log("passed")
        return 0
    except Failure as failure:
        log(f"FAILED: {failure}")
        log(session.log_tails())
        return 1


def main():
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        return 64
    program, kwin_keys, compositor, mode, logs = sys.argv[1:]
    os.makedirs(logs, exist_ok=True)
    try:
        return play(os.path.abspath(program), kwin_keys, compositor, mode, logs)
    except Failure as failure:
        log(f"FAILED: {failure}")
        return 1
    except player.MissingTool as missing:
        return skip(str(missing))


if __name__ == "__main__":
    sys.exit(main())
