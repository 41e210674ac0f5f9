"""Start-up on native Wayland, for bench/run.py: the time from just before a program is forked to
the compositor's mapping its first window, under KWin and sway, each headless in a session of its
own (tests/support/compositors.py). No Wayland client sees another's windows, so the compositor
itself tells when a window is mapped:

- sway: its IPC socket, subscribed to window events; "new" comes as the toplevel's first buffer
  is committed, stamped here as it arrives (sway writes it at once, the read is a few tens of
  microseconds later);
- KWin: a KWin script, loaded over D-Bus, that prints the client's process id and Date.now()
  (milliseconds, CLOCK_REALTIME) when a window is added, which KWin does once the window has a
  buffer to show; read from KWin's log.

    figures, missing = measure(logs, programs, starts, cpus, order)  # {compositor: {name: [ms]}}
"""

import glob
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "support"))
import player  # noqa: E402
from compositors import Desktop  # noqa: E402

COMPOSITORS = {"kwin": ("kwin_wayland", "kwin-wayland"), "sway": ("sway", "sway")}
DESKTOP_NAMES = {"kwin": "KDE", "sway": "sway"}

# KWin 6 names the signal windowAdded, KWin 5 clientAdded.
KWIN_SCRIPT = """
(workspace.windowAdded || workspace.clientAdded).connect(function (window) {
    print("canterly-bench mapped " + window.pid + " " + Date.now());
});
"""


class WaylandError(Exception):
    pass


def now_ns():
    return time.clock_gettime_ns(time.CLOCK_REALTIME)


class SwayMaps:
    """Sway's window events through its IPC socket (the i3 protocol: "i3-ipc", length, type)."""

    SUBSCRIBE = 2
    WINDOW_EVENT = 0x80000003

    def __init__(self, desktop):
        path = player.poll("sway's IPC socket", lambda: next(
            iter(glob.glob(os.path.join(desktop.runtime, "sway-ipc.*.sock"))), None), timeout=15)
        self.socket = socket.socket(socket.AF_UNIX)
        self.socket.connect(path)
        self.send(self.SUBSCRIBE, b'["window"]')
        _, answer = self.receive()
        if not answer.get("success"):
            raise WaylandError(f"sway refused the subscription: {answer}")

    def send(self, kind, payload):
        self.socket.sendall(b"i3-ipc" + struct.pack("=II", len(payload), kind) + payload)

    def read(self, count):
        data = b""
        while len(data) < count:
            chunk = self.socket.recv(count - len(data))
            if not chunk:
                raise WaylandError("sway closed its IPC socket")
            data += chunk
        return data

    def receive(self):
        length, kind = struct.unpack("=II", self.read(14)[6:])
        return kind, json.loads(self.read(length))

    def wait(self, pid, timeout):
        """When the first window of the process was mapped, in CLOCK_REALTIME ns."""
        deadline = time.monotonic() + timeout
        while True:
            self.socket.settimeout(max(0.01, deadline - time.monotonic()))
            try:
                kind, event = self.receive()
            except socket.timeout:
                raise WaylandError(f"no window of process {pid} within {timeout} s") from None
            at = now_ns()
            if (kind == self.WINDOW_EVENT and event.get("change") == "new"
                    and event.get("container", {}).get("pid") == pid):
                return at


class KWinMaps:
    """KWin's windows as a script loaded into it sees them added."""

    def __init__(self, session, desktop):
        self.session = session
        script = os.path.join(desktop.runtime, "canterly-bench-maps.js")
        with open(script, "w") as file:
            file.write(KWIN_SCRIPT)

        def call(path, method, *args):
            result = subprocess.run(["dbus-send", "--session", "--print-reply",
                                     "--dest=org.kde.KWin", path, method, *args],
                                    env=session.env, capture_output=True, text=True, timeout=10)
            return result.stdout if result.returncode == 0 else None

        player.poll("KWin to load the script", lambda: call(
            "/Scripting", "org.kde.kwin.Scripting.loadScript", "string:" + script,
            "string:canterly-bench-maps"), timeout=15)
        if call("/Scripting", "org.kde.kwin.Scripting.start") is None:
            raise WaylandError("KWin did not start the script")

    def wait(self, pid, timeout):
        pattern = re.compile(rf"canterly-bench mapped {pid} (\d+)")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = pattern.search(self.session.log_tail("kwin", 1000000))
            if found:
                return int(found[1]) * 1000000
            time.sleep(0.005)
        raise WaylandError(f"no window of process {pid} within {timeout} s")


def available():
    """The compositors that are installed, and a note of each one that is not."""
    found, missing = [], []
    for name, (program, package) in COMPOSITORS.items():
        if shutil.which(program):
            found.append(name)
        else:
            missing.append(f"{name} needs {program} (Debian package {package})")
    return found, missing


def pin(pid, cpu):
    subprocess.run(["taskset", "-a", "-p", "-c", str(cpu), str(pid)], capture_output=True,
                   check=True)


def measure(logs, programs, starts, cpus, order):
    """Each of the programs {name: argv} started STARTS times under each compositor, in turn as
    ORDER(programs, starts) yields them, one at a time, the program pinned to cpus[0] and the
    compositor to cpus[1]; one uncounted start of each first. Returns {compositor: {name: [ms]}}
    and the notes of compositors left out."""
    found, missing = available()
    figures = {}
    for compositor in found:
        folder = os.path.join(logs, f"wayland-{compositor}")
        os.makedirs(folder, exist_ok=True)
        with player.Session(logs=folder) as session:
            session.folders = []
            try:
                figures[compositor] = measure_on(session, compositor, programs, starts, cpus,
                                                 order)
            finally:
                for _, process in list(session.processes):
                    session.end(process)
                for path in session.folders:
                    shutil.rmtree(path, ignore_errors=True)
    return figures, missing


def measure_on(session, compositor, programs, starts, cpus, order):
    desktop = Desktop(session, compositor, session.logs)
    pin(desktop.process.pid, cpus[1])
    maps = SwayMaps(desktop) if compositor == "sway" else KWinMaps(session, desktop)
    # The desktop named as its session names it, which the game reads.
    env = dict(session.env, WAYLAND_DISPLAY=desktop.socket, QT_QPA_PLATFORM="wayland",
               XDG_CURRENT_DESKTOP=DESKTOP_NAMES[compositor])
    # As on X11, what is measured runs with no session or accessibility bus.
    for name in ("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_ACCESSIBILITY", "QT_SCALE_FACTOR",
                 "DBUS_SESSION_BUS_ADDRESS", "DISPLAY"):
        env.pop(name, None)
    launched = 0

    def start(name):
        nonlocal launched
        launched += 1
        started = now_ns()
        process = session.launch(f"{launched:02d}-{name}",
                                 ["taskset", "-c", str(cpus[0]), *programs[name]], env=env)
        try:
            return (maps.wait(process.pid, 20) - started) / 1e6
        finally:
            session.end(process)

    for name in programs:
        start(name)  # warms the file cache and the compositor
    times = {name: [] for name in programs}
    for name, _ in order(programs, starts):
        times[name].append(start(name))
    return times
