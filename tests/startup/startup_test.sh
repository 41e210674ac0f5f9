#!/usr/bin/env bash
# Starts the real program with one command line and one display after another and checks its
# exit status, its standard output and its standard error against a table:
#   --help and --version answer without any display; Qt's own options (-platform, -display,
#   -style, -reverse) are taken; any other argument is a one-line error with status 2;
#   no display, a display nobody serves, or a platform that cannot open is one line and status 1;
#   an 8-bit X screen is refused with one line and status 1; a good display starts the game.
#
# Usage: startup_test.sh CANTERLY NAME VERSION   (NAME and VERSION as project() has them)
# Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb). The two X servers it starts, one with a
# 24-bit and one with an 8-bit screen, are ended here on every way out.

set -uo pipefail
exec </dev/null
export LC_ALL=C

if [ $# -ne 3 ]; then
    echo "usage: $0 CANTERLY NAME VERSION" >&2
    exit 64
fi
game=$1 name=$2 version=$3
[ -x "$game" ] || { echo "FAILED: '$game' is not an executable file"; exit 1; }
command -v Xvfb >/dev/null || { echo "skipped: needs Xvfb (Debian package xvfb)"; exit 77; }

tmp=$(mktemp -d /tmp/canterly-startup.XXXXXX)
mkdir -m 700 "$tmp/runtime"
servers=()
trap 'kill "${servers[@]}" 2>/dev/null; wait; rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM HUP

# xserver DEPTH VARIABLE: starts an X server with a screen of that depth and sets the variable
# to its display (not in a subshell, whose end would end the server). Xvfb
# takes a free display number itself (-displayfd) and ends with this script, on every way out
# (--pdeathsig: even when CTest's timeout kills the script outright).
xserver() {
    local file=$tmp/display-$1 tries=150
    setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 "1280x1024x$1" -nolisten tcp \
        3>"$file" >"$tmp/xvfb-$1.log" 2>&1 &
    servers+=($!)
    until grep -q '^[0-9]' "$file" 2>/dev/null; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || { cat "$tmp/xvfb-$1.log"; return 1; }
        sleep 0.1
    done
    printf -v "$2" ':%s' "$(head -1 "$file")"
}
xserver 24 deep || { echo "FAILED: an X server with a 24-bit screen did not start"; exit 1; }
xserver 8 shallow || { echo "FAILED: an X server with an 8-bit screen did not start"; exit 1; }

# A display number no server answers on.
dead=200
while [ -e "/tmp/.X11-unix/X$dead" ] || [ -e "/tmp/.X$dead-lock" ]; do dead=$((dead + 1)); done
dead=:$dead

no_display="cannot open a display (set DISPLAY or WAYLAND_DISPLAY)"
unknown() { echo "$name: Unknown option '$1'. Try '$name --help'."; }

failures=0
# check NAME STATUS STDOUT STDERR [VAR=VALUE...] -- [ARGUMENT...]
#   Runs the program in an environment of only PATH, HOME, XDG_RUNTIME_DIR and the VARs, for at
#   most 3 s (a program still running then is a started game, status 124). STDOUT and STDERR are
#   the exact outputs; an STDOUT that starts with ~ is instead an extended regular expression
#   that one of its lines must match.
check() {
    local case_name=$1 status=$2 stdout=$3 stderr=$4
    shift 4
    local env=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do env+=("$1"); shift; done
    shift
    env -i PATH="$PATH" HOME="$tmp" XDG_RUNTIME_DIR="$tmp/runtime" "${env[@]}" \
        timeout -k 2 3 "$game" "$@" >"$tmp/out" 2>"$tmp/err"
    local got=$? problems=()
    [ "$got" -eq "$status" ] || problems+=("exit status $got, expected $status")
    if [[ $stdout == ~* ]]; then
        grep -qE -- "${stdout#\~}" "$tmp/out" || problems+=("standard output does not match /${stdout#\~}/")
    else
        [ "$(cat "$tmp/out")" = "$stdout" ] || problems+=("standard output differs")
    fi
    [ "$(cat "$tmp/err")" = "$stderr" ] || problems+=("standard error differs")
    if [ ${#problems[@]} -eq 0 ]; then
        echo "ok      $case_name"
    else
        failures=$((failures + 1))
        echo "FAILED  $case_name: $(printf '%s; ' "${problems[@]}")"
        echo "        command: ${env[*]} $game $*"
        sed 's/^/        stdout: /' "$tmp/out"
        sed 's/^/        stderr: /' "$tmp/err"
        [ -n "$stderr" ] && echo "        expected stderr: $stderr"
    fi
}

help='~^Usage: '"$name"' \[options\]$'

# Name                                        status stdout      stderr  environment -- arguments
check "--help needs no display"                  0 "$help"        ""      -- --help
check "-h needs no display"                      0 "$help"        ""      -- -h
check "--version needs no display"               0 "$name $version" ""    -- --version
check "-v needs no display"                      0 "$name $version" ""    -- -v
check "--help wins over Qt's options"            0 "$help"        ""      -- -platform offscreen -reverse --help
check "--version wins over a wrong argument"     0 "$name $version" ""    -- --bogus --version
check "an unknown option is status 2"            2 ""  "$(unknown bogus)" -- -platform offscreen --bogus
check "an unknown short option is status 2"      2 ""  "$(unknown x)"     -- -platform offscreen -x
check "Qt's options are taken, ours judged"      2 ""  "$(unknown bogus)" -- -platform offscreen -style fusion -reverse --bogus
check "QT_QPA_PLATFORM chooses the platform"     2 ""  "$(unknown bogus)" QT_QPA_PLATFORM=offscreen -- --bogus
check "a word argument is status 2"              2 "" \
    "$name: Unexpected argument 'extra'. Try '$name --help'." QT_QPA_PLATFORM=offscreen -- extra
check "-display chooses the X display"           2 ""  "$(unknown bogus)" -- -display "$deep" --bogus
check "no DISPLAY and no WAYLAND_DISPLAY"        1 ""  "$name: $no_display" --
check "a DISPLAY that no server answers"         1 ""  "$name: $no_display" DISPLAY="$dead" --
check "-display that no server answers"          1 ""  "$name: $no_display" DISPLAY="$deep" -- -display "$dead"
check "a WAYLAND_DISPLAY with no compositor"     1 ""  "$name: $no_display" WAYLAND_DISPLAY=wayland-canterly-none --
check "QT_QPA_PLATFORM=xcb with no DISPLAY"      1 ""  "$name: $no_display" QT_QPA_PLATFORM=xcb --
check "an unknown -platform"                     1 ""  "$name: $no_display" DISPLAY="$deep" -- -platform nosuchplatform
check "an 8-bit X screen is refused"             1 "" \
    "$name: the screen has 8 bits per pixel; the game needs at least 16" DISPLAY="$shallow" --
check "a 24-bit X screen starts the game"      124 ""  ""                 DISPLAY="$deep" --
check "the offscreen platform starts the game" 124 ""  ""                 -- -platform offscreen

if [ "$failures" -gt 0 ]; then
    echo "FAILED: $failures case(s)"
    exit 1
fi
echo "passed"
