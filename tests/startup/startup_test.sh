#!/usr/bin/env bash
# Starts the real program with one command line and one display after another and checks its
# exit status, its standard output and its standard error against a table:
#   --help and --version answer before any display opens; Qt takes its own options (-platform,
#   -display, -style, -reverse) as it opens the display, and any other argument is then a one-line
#   error with status 2, as is a Qt option that Qt leaves unread (-platform=NAME); a window
#   geometry that Qt would crash on (99999999 pixels) and a scale setting that gives no window of
#   a sane size (QT_SCALE_FACTOR=0, QT_SCREEN_SCALE_FACTORS=1e9) are refused with status 2 before
#   any display; no display, a display nobody serves, or a platform plugin that is missing or
#   cannot open is one line that names it, and status 1, whatever else the line holds; an 8-bit X
#   screen is refused with one line and status 1; a good display starts the game. Then a whole
#   race is played by keys on a 15-bit X screen.
#
# Usage: startup_test.sh CANTERLY NAME VERSION   (NAME and VERSION as project() has them)
# Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb). The three X servers it starts, with a
# 24-bit, an 8-bit and a 15-bit screen, are ended here on every way out.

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
# (--pdeathsig: even when CTest's timeout kills the script outright). -noreset: without it the
# server starts over each time its last client leaves, as each case's game does, and a game
# that comes in the middle of that finds no display.
xserver() {
    local file=$tmp/display-$1 tries=150
    setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 "1280x1024x$1" -nolisten tcp -noreset \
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
xserver 15 depth15 || { echo "FAILED: an X server with a 15-bit screen did not start"; exit 1; }

# A display number no server answers on.
dead=200
while [ -e "/tmp/.X11-unix/X$dead" ] || [ -e "/tmp/.X$dead-lock" ]; do dead=$((dead + 1)); done
dead=:$dead

no_display="cannot open a display (set DISPLAY or WAYLAND_DISPLAY)"
unknown() { echo "$name: Unknown option '$1'. Try '$name --help'."; }

# What Qt 6.8 and later write on standard error when they start in a locale that is not UTF-8,
# as every case's is here (no LANG or LC_*): Qt's note, not the game's. Qt 6.4 writes nothing.
qt_locale_note='Detected locale "C" with character encoding "ANSI_X3.4-1968", which is not UTF-8.
Qt depends on a UTF-8 locale, and has switched to "C.UTF-8" instead.
If this causes problems, reconfigure your locale. See the locale(1) manual
for more information.'
# without_qt_locale_note FILE: takes Qt's note, exactly as Qt words it, from the start of FILE.
without_qt_locale_note() {
    if [ "$(head -n 4 "$1")" = "$qt_locale_note" ]; then
        tail -n +5 "$1" >"$1.rest" && mv "$1.rest" "$1"
    fi
}

# A session bus address where no bus is: without one, D-Bus would start a bus of its own for the
# X display (dbus-launch --autolaunch), which outlives the test and starts the portals, whose
# document portal mounts a file system in the runtime folder.
no_bus="unix:path=$tmp/runtime/no-bus"

failures=0
# check NAME STATUS STDOUT STDERR [VAR=VALUE...] -- [ARGUMENT...]
#   Runs the program in an environment of only PATH, HOME, XDG_RUNTIME_DIR, a session bus address
#   that no bus answers on and the VARs, for at
#   most 3 s (a program still running then is a started game, status 124). STDOUT and STDERR are
#   the exact outputs; an STDOUT or STDERR that starts with ~ is instead an extended regular
#   expression that one of its lines must match. Qt's locale note is not part of STDERR.
check() {
    local case_name=$1 status=$2 stdout=$3 stderr=$4
    shift 4
    local env=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do env+=("$1"); shift; done
    shift
    env -i PATH="$PATH" HOME="$tmp" XDG_RUNTIME_DIR="$tmp/runtime" DBUS_SESSION_BUS_ADDRESS="$no_bus" "${env[@]}" \
        timeout -k 2 3 "$game" "$@" >"$tmp/out" 2>"$tmp/err"
    local got=$? problems=()
    without_qt_locale_note "$tmp/err"
    [ "$got" -eq "$status" ] || problems+=("exit status $got, expected $status")
    if [[ $stdout == ~* ]]; then
        grep -qE -- "${stdout#\~}" "$tmp/out" || problems+=("standard output does not match /${stdout#\~}/")
    else
        [ "$(cat "$tmp/out")" = "$stdout" ] || problems+=("standard output differs")
    fi
    if [[ $stderr == ~* ]]; then
        grep -qE -- "${stderr#\~}" "$tmp/err" || problems+=("standard error does not match /${stderr#\~}/")
    else
        [ "$(cat "$tmp/err")" = "$stderr" ] || problems+=("standard error differs")
    fi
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
# Without a usable display only --help, --version and a geometry are judged: the display's line
# comes first.
check "no display: its line before a wrong option" 1 ""  "$name: $no_display" -- --foo
check "no display: its line before a word"       1 ""  "$name: $no_display" -- extra
check "a dead display: its line before a wrong option" 1 "" \
    "$name: cannot open the X display \"$dead\"" DISPLAY="$dead" -- --foo
check "Qt takes -display before ours are judged" 1 "" \
    "$name: cannot open the X display \"$dead\"" -- -style fusion -display "$dead" --foo
geometry() { echo "$name: -$1 '$2' is not a window geometry WIDTHxHEIGHT+X+Y of at most 16384 pixels each. Try '$name --help'."; }
check "-platform=NAME, which Qt leaves unread"   2 ""  "$(unknown platform)" DISPLAY="$deep" -- -platform=offscreen
check "--display=NAME, which Qt leaves unread"   2 ""  "$(unknown display)" QT_QPA_PLATFORM=offscreen -- --display=:0
check "-style=NAME is Qt's own form"           124 ""  ""                 -- -platform offscreen -style=fusion
huge=99999999x99999999+0+0
check "a window size Qt crashes on"              2 ""  "$(geometry qwindowgeometry $huge)" -- -platform offscreen -qwindowgeometry $huge
check "a window geometry Qt cannot read"         2 ""  "$(geometry geometry 640by480)" -- -platform offscreen -geometry 640by480
check "a sound window geometry starts the game" 124 "" ""                 -- -platform offscreen -qwindowgeometry 800x600+10-20
# A scale that gives no window of a sane size is refused before any display, as a geometry of
# more than 16384 pixels is: each scale, QT_SCALE_FACTOR times a screen's, from 0.25 to 16.
scale() { echo "$name: $1='$2' is not a scale from 0.25 to 16"; }
scales() { echo "$name: QT_SCREEN_SCALE_FACTORS='$1' is not a list of scales from 0.25 to 16 (SCALE;... or SCREEN=SCALE;...)"; }
for factor in 0 1e9 nan inf 0.0001 -1 abc 1,5 17 0.2; do
    check "QT_SCALE_FACTOR=$factor is refused"     2 ""  "$(scale QT_SCALE_FACTOR "$factor")" DISPLAY="$dead" QT_SCALE_FACTOR="$factor" --
done
for factors in 1e9 '1;0' 'DP-1=1e9' 'HDMI-1=2;DP-1=nan' 'a=' '=2' '2;;-1'; do
    check "QT_SCREEN_SCALE_FACTORS=$factors is refused" 2 "" "$(scales "$factors")" DISPLAY="$dead" QT_SCREEN_SCALE_FACTORS="$factors" --
done
check "a scale of 8 on a screen of 4 is refused" 2 ""  "$name: QT_SCALE_FACTOR='8' times QT_SCREEN_SCALE_FACTORS='1;4' is not a scale from 0.25 to 16" \
    DISPLAY="$dead" QT_SCALE_FACTOR=8 QT_SCREEN_SCALE_FACTORS='1;4' --
for factor in 0.25 0.5 1 1.25 1.5 2 3 4 16 ''; do
    check "QT_SCALE_FACTOR='$factor' starts the game" 124 "" ""           QT_SCALE_FACTOR="$factor" -- -platform offscreen
done
for factors in 2 '1;2' '1.5;' 'DP-1=1.5;HDMI-1=2' 'Virtual-1=0.5' ''; do
    check "QT_SCREEN_SCALE_FACTORS='$factors' starts the game" 124 "" "" QT_SCALE_FACTOR=2 QT_SCREEN_SCALE_FACTORS="$factors" -- -platform offscreen
done
check "no DISPLAY and no WAYLAND_DISPLAY"        1 ""  "$name: $no_display" --
check "a DISPLAY that no server answers"         1 ""  "$name: cannot open the X display \"$dead\"" DISPLAY="$dead" --
check "-display that no server answers"          1 ""  "$name: cannot open the X display \"$dead\"" DISPLAY="$deep" -- -display "$dead"
check "a WAYLAND_DISPLAY with no compositor"     1 "" \
    "$name: cannot open the Wayland display \"wayland-canterly-none\"" WAYLAND_DISPLAY=wayland-canterly-none --
check "wayland with no compositor, DISPLAY set"  1 "" \
    "$name: cannot open the Wayland display \"wayland-0\"" DISPLAY="$deep" QT_QPA_PLATFORM=wayland --
check "QT_QPA_PLATFORM=xcb with no DISPLAY"      1 ""  "$name: $no_display" QT_QPA_PLATFORM=xcb --
no_plugin='~^'"$name"': there is no Qt platform plugin "garbage" \(available: ([a-z0-9-]+, )*xcb(, [a-z0-9-]+)*\)$'
check "an unknown -platform"                     1 ""  "$no_plugin" DISPLAY="$deep" -- -platform garbage
check "an unknown QT_QPA_PLATFORM"               1 ""  "$no_plugin" DISPLAY="$deep" QT_QPA_PLATFORM=garbage --
check "an 8-bit X screen is refused"             1 "" \
    "$name: the screen has 8 bits per pixel; the game needs at least 15" DISPLAY="$shallow" --
check "a 15-bit X screen starts the game"      124 ""  ""                 DISPLAY="$depth15" --
check "a 24-bit X screen starts the game"      124 ""  ""                 DISPLAY="$deep" --
check "the offscreen platform starts the game" 124 ""  ""                 -- -platform offscreen

# A whole race by keys on the 15-bit screen: Space bets on the horse whose box has the focus,
# Return dismisses the result, Ctrl+Q ends the game; each window must show up, drawn.
play_at_15_bits() {
    local pid problem=""
    DISPLAY=$depth15 env -i PATH="$PATH" HOME="$tmp" XDG_RUNTIME_DIR="$tmp/runtime" DBUS_SESSION_BUS_ADDRESS="$no_bus" \
        DISPLAY="$depth15" "$game" >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    # window TITLE: waits up to 60 s (a loaded machine) for a shown window of that title and
    # prints its id. It asks again and again rather than through xdotool's --sync, which once in
    # a while, on a loaded machine, never saw a window that was there.
    window() {
        local id tries=300
        while [ "$tries" -gt 0 ]; do
            id=$(DISPLAY=$depth15 timeout 5 xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
            [ -n "$id" ] && { echo "$id"; return; }
            tries=$((tries - 1))
            sleep 0.2
        done
    }
    keys() { DISPLAY=$depth15 xdotool key --delay 50 "$@"; }
    if [ -z "$(window 'Betting form')" ]; then
        problem="the betting window did not show"
        kill -0 "$pid" 2>/dev/null || problem="$problem: the game had ended"
        problem="$problem; windows shown: $(DISPLAY=$depth15 xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|')"
    else
        sleep 0.5 # its first odds
        keys space
        local race
        race=$(window 'And there off!')
        if [ -z "$race" ]; then
            problem="Space placed no bet"
        elif [ -z "$(window Canterly)" ]; then
            problem="no result message"
        else
            keys Return
            sleep 0.5
            DISPLAY=$depth15 import -window "$race" "$tmp/race.png" 2>/dev/null
            local colours
            colours=$(convert "$tmp/race.png" -format %k info: 2>/dev/null)
            [ "${colours:-0}" -ge 4 ] || problem="the race window is not drawn ($colours colours)"
            keys ctrl+q
        fi
    fi
    local status=0
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        problem="${problem:-Ctrl+Q did not end the game}"
    fi
    wait "$pid" || status=$?
    without_qt_locale_note "$tmp/err"
    [ -z "$problem" ] && [ "$status" -ne 0 ] && problem="exit status $status"
    [ -z "$problem" ] && [ -s "$tmp/err" ] && problem="it wrote to standard error"
    if [ -z "$problem" ]; then
        echo "ok      a race is played by keys on a 15-bit X screen"
    else
        failures=$((failures + 1))
        echo "FAILED  a race is played by keys on a 15-bit X screen: $problem"
        sed 's/^/        stderr: /' "$tmp/err"
        tail -n 20 "$tmp/xvfb-15.log" | sed 's/^/        Xvfb: /'
        kill -0 "${servers[2]}" 2>/dev/null || echo "        the 15-bit X server has ended"
    fi
}
if command -v xdotool >/dev/null && command -v import >/dev/null; then
    play_at_15_bits
else
    echo "skipped a race on a 15-bit X screen: xdotool or ImageMagick is missing"
fi

# Nothing of the games may be left: no process of theirs (found by their runtime folder), no mount.
left=$(grep -lzxF "XDG_RUNTIME_DIR=$tmp/runtime" /proc/[0-9]*/environ 2>/dev/null |
           sed 's|^/proc/\([0-9]*\)/environ$|process \1|'
       awk -v inside="$tmp/" 'index($2, inside) == 1 { print "mount " $2 }' /proc/self/mounts)
if [ -n "$left" ]; then
    failures=$((failures + 1))
    echo "FAILED  the games left behind:"
    sed 's/^/        /' <<<"$left"
fi

if [ "$failures" -gt 0 ]; then
    echo "FAILED: $failures case(s)"
    exit 1
fi
echo "passed"
