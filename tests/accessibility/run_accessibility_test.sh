#!/usr/bin/env bash
# Runs a test script (keyboard_play.py unless another is given) on the given program inside a
# private D-Bus session.
#
# Usage: run_accessibility_test.sh CANTERLY [SCRIPT [ARGUMENT...]]
#
# Exit status: 0 passed, 1 failed, 77 skipped because a tool the test needs is not installed
# (dev.sh installs all of them: xvfb, xdotool, dbus, at-spi2-core, python3-pyatspi).

set -uo pipefail
exec </dev/null

if [ $# -lt 1 ]; then
    echo "usage: $0 CANTERLY [SCRIPT [ARGUMENT...]]" >&2
    exit 64
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Debian's interpreter, which has pyatspi, whatever python3 comes first in PATH.
python=/usr/bin/python3

missing=()
need() { command -v "$1" >/dev/null 2>&1 || missing+=("$1 (Debian package $2)"); }
need Xvfb xvfb
need xdotool xdotool
need dbus-run-session dbus
need timeout coreutils
[ -x /usr/libexec/at-spi-bus-launcher ] ||
    missing+=("/usr/libexec/at-spi-bus-launcher (Debian package at-spi2-core)")
if [ ! -x "$python" ]; then
    missing+=("$python (Debian package python3)")
elif ! "$python" -c 'import pyatspi' >/dev/null 2>&1; then
    missing+=("pyatspi for $python (Debian package python3-pyatspi)")
fi
if [ ${#missing[@]} -gt 0 ]; then
    printf 'skipped: needs %s\n' "${missing[@]}"
    exit 77
fi
if [ ! -x "$1" ]; then
    echo "FAILED: the program '$1' is not an executable file"
    exit 1
fi

# dbus-run-session ends the session bus when the script ends and passes on its exit status.
# Not exec'd: should this shell be killed, the script still ends by itself and the bus with it.
dbus-run-session -- "$python" "${2:-$here/keyboard_play.py}" "$1" "${@:3}"
