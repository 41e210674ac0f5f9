"""The desktops' compositors, started headless in a player.Session for the scripts that play the
program on them (tests/e2e/desktops/desktop_play.py, tests/e2e/small_screen.py): weston, mutter,
KWin or sway, with its Wayland socket and, on request, its Xwayland display.

    desktop = Desktop(session, "kwin", logs)      # sway_output="scale 2" sets sway's outputs
    desktop.socket, desktop.runtime, desktop.find_x_display(), desktop.x_env()
"""

import glob
import json
import os
import pwd
import re
import shutil
import subprocess
import tempfile

from player import Failure, poll

SOCKET = "wayland-canterly-desktop"
SCREEN = (1366, 768)


class Desktop:
    """The compositor, started in the session; where its X display is, and how keys reach it."""

    def __init__(self, session, compositor, logs, sway_output=None):
        """sway_output: what sway's config sets for every output (as 'scale 2'), if anything."""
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
                if sway_output:
                    file.write(f"output * {sway_output}\n")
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


def sway_window(swaysock, env, caption, pids=None):
    """sway's tree node of the window with this caption, of one of these processes (of any,
    without them), or None."""
    tree = json.loads(subprocess.run(["swaymsg", "-s", swaysock, "-t", "get_tree"], env=env,
                                     capture_output=True, text=True, check=True,
                                     timeout=15).stdout)
    nodes = [tree]
    while nodes:
        node = nodes.pop()
        if node.get("name") == caption and node.get("pid") and (
                pids is None or node["pid"] in pids):
            return node
        nodes += node.get("nodes", []) + node.get("floating_nodes", [])
    return None
