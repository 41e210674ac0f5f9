#!/usr/bin/python3
"""The game takes the desktop's dark style at start and follows it while it runs, through the
real settings portal (xdg-desktop-portal with its GTK backend) and GNOME's setting.

Usage: dark_style.py CANTERLY OUTPUT_DIR

GNOME's setting lives in a key file of this test's own (GSETTINGS_BACKEND=keyfile), which the
portal, started by D-Bus for the game's first question, reads too. The game starts with
'prefer-dark': the betting window turns dark; the setting goes to 'default' and back to
'prefer-dark' with gsettings while the game runs: the window follows each time, and asks the
window manager for frames to match (its _GTK_THEME_VARIANT property, read with xprop). The
pictures are kept in OUTPUT_DIR, with the logs of the private X server and session bus
(tests/support/player.py) and the program.

Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing).
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from player import Failure, log, photograph, poll, run, run_on_x, visible_window  # noqa: E402

PORTAL = "/usr/libexec/xdg-desktop-portal"
GTK_PORTAL = "/usr/libexec/xdg-desktop-portal-gtk"


def background(window, path):
    """The grey level of the betting window's background, right of the odds."""
    picture = photograph(window, path)
    if picture is None:
        return None
    width, height, rgb = picture
    x, y = width * 19 // 20, height // 2
    r, g, b = rgb[3 * (y * width + x):3 * (y * width + x) + 3]
    return (r + g + b) // 3


def expect_background(window, path, dark, why):
    want = "dark" if dark else "light"

    def shown():
        level = background(window, path)
        return level is not None and (level < 100 if dark else level > 180) and level

    level = poll(f"the betting window to turn {want} {why}", shown, timeout=10, interval=0.2)
    log(f"  {why}: background grey {level}, {want}")

    def variant():
        result = run("xprop", "-id", str(window), "_GTK_THEME_VARIANT")
        printed = result.stdout.strip()
        return printed.endswith(f'"{want}"') and printed

    printed = poll(f"the betting window to ask for {want} frames {why}", variant, timeout=10,
                   interval=0.2)
    log(f"  {why}: {printed}")


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 64
    program, out = os.path.abspath(sys.argv[1]), sys.argv[2]
    for tool, package in (("xdotool", "xdotool"), ("import", "imagemagick"), ("xprop", "x11-utils"),
                          ("gsettings", "libglib2.0-bin"),
                          ("dbus-update-activation-environment", "dbus-bin"), (PORTAL, "xdg-desktop-portal"),
                          (GTK_PORTAL, "xdg-desktop-portal-gtk")):
        if not shutil.which(tool):
            print(f"skipped: needs {tool} (Debian package {package})")
            return 77
    os.makedirs(out, exist_ok=True)
    # The portal's GTK backend serves GNOME; D-Bus starts both with this environment, and with
    # the session's own home (player.Session), filled in once the session is up: the settings
    # start afresh on every run.
    desktop = {"GSETTINGS_BACKEND": "keyfile", "XDG_CURRENT_DESKTOP": "GNOME"}

    def gsettings(value):
        log(f"  gsettings: color-scheme {value}")
        result = subprocess.run(["gsettings", "set", "org.gnome.desktop.interface",
                                 "color-scheme", value], env=dict(os.environ, **desktop),
                                capture_output=True, text=True, timeout=15)
        if result.returncode != 0:
            raise Failure(f"gsettings set failed: {result.stderr.strip()}")

    def prepare(session):
        config = os.environ["XDG_CONFIG_HOME"]
        os.makedirs(os.path.join(config, "glib-2.0", "settings"), exist_ok=True)
        desktop["XDG_CONFIG_HOME"] = config
        result = run("dbus-update-activation-environment",
                     *(f"{k}={v}" for k, v in desktop.items()))
        if result.returncode != 0:
            raise Failure(f"dbus-update-activation-environment: {result.stderr.strip()}")
        gsettings("prefer-dark")

    def follow(session, game):
        form = visible_window("Betting form")
        expect_background(form, os.path.join(out, "start.png"), True, "at start")
        gsettings("default")
        expect_background(form, os.path.join(out, "default.png"), False, "after 'default'")
        gsettings("prefer-dark")
        expect_background(form, os.path.join(out, "dark.png"), True, "after 'prefer-dark'")

    return run_on_x(program, follow, env=desktop, logs=out, prepare=prepare)


if __name__ == "__main__":
    sys.exit(main())
