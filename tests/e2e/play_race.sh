#!/usr/bin/env bash
# Plays one race of the real program the way a player does, on a private X server and under a
# decimal-comma locale: ticks "Horse 1 will win", watches the race, dismisses the result, checks
# the result text and the new score, and leaves through File > Exit.
#
# Usage: headless_session.py --x11 --atspi -- play_race.sh CANTERLY OUTPUT_DIR
# (tests/support/headless_session.py gives it the private X server, session bus and accessibility
# bus; CTest runs it so.)
#
# Screenshots (betting.png, race.png, message.png, menu.png) and the logs of every process it
# starts go to OUTPUT_DIR; on a failure also failure.png, failure-windows.txt, failure-atspi.txt.
# Exit status: 0 passed, 1 failed, 77 skipped because the de_DE.UTF-8 locale is not installed.
#
# The program is not changed for the test. Controls are found in its accessibility tree (AT-SPI,
# through atspi_snapshot.py), clicked and typed into with xdotool (XTEST) and photographed with
# ImageMagick. No window manager runs. The game started here is ended here, on every way out; the
# session's end takes whatever else is left.

set -uo pipefail
exec </dev/null # CI may run us with stdin closed; nothing started here reads it
export LC_ALL=C # for this script's own tools (awk reads and writes numbers); the game gets its own

if [ $# -ne 2 ]; then
    echo "usage: $0 CANTERLY OUTPUT_DIR" >&2
    exit 64
fi
game=$1
out=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
snapshot_tool=$here/atspi_snapshot.py
python=/usr/bin/python3 # Debian's, which has pyatspi; not whichever python3 comes first in PATH
comma_locale=de_DE.UTF-8

if ! locale -a 2>/dev/null | grep -qiE '^de_DE\.utf-?8$'; then
    echo "SKIPPED: the locale $comma_locale is not installed ('locale -a' lists no de_DE.utf8)"
    exit 77
fi

missing=()
need_command() { command -v "$1" >/dev/null 2>&1 || missing+=("$1 (Debian package $2)"); }
need_command xdotool xdotool
need_command xwininfo x11-utils
need_command import imagemagick
need_command convert imagemagick
need_command timeout coreutils
"$python" -c 'import pyatspi' >/dev/null 2>&1 || missing+=("pyatspi for $python (Debian package python3-pyatspi)")
if [ ${#missing[@]} -gt 0 ]; then
    printf 'FAILED: this test needs %s\n' "${missing[@]}"
    exit 1
fi
if [ -z "${DISPLAY:-}" ] || [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    echo "FAILED: no private X server and session bus; run this under tests/support/headless_session.py --x11 --atspi"
    exit 1
fi
if [ ! -x "$game" ]; then
    echo "FAILED: the program '$game' is not an executable file"
    exit 1
fi
mkdir -p "$out" || exit 1
rm -f "$out"/{betting,race,message,menu,failure}.png "$out"/failure-{windows,atspi}.txt
tools_log=$out/tools.log
: >"$tools_log"

# ---------------------------------------------------------------------------------------------
# Progress, failure and clock

started_us=${EPOCHREALTIME/[.,]/}
now_ms=0
clock() {
    local us=${EPOCHREALTIME/[.,]/}
    now_ms=$(((us - started_us) / 1000))
}
log() {
    clock
    printf '[%3d.%03ds] %s\n' $((now_ms / 1000)) $((now_ms % 1000)) "$*"
}

step="starting"
begin() {
    step=$1
    log "step: $step"
}

fail() {
    log "FAILED in step '$step': $*"
    diagnose
    exit 1
}

# Saves what the screen, the window tree and the accessibility tree show, for the failure report.
diagnose() {
    [ -n "${DISPLAY:-}" ] || return 0
    import -window root "$out/failure.png" 2>>"$tools_log" && log "screen saved as $out/failure.png"
    xwininfo -root -tree >"$out/failure-windows.txt" 2>>"$tools_log"
    if [ -n "$game_pid" ] && take_snapshot; then
        cp "$snapshot" "$out/failure-atspi.txt"
        log "accessibility tree saved as $out/failure-atspi.txt"
    fi
    if [ -s "$out/canterly.log" ]; then
        echo "--- last lines of $out/canterly.log:"
        tail -n 20 "$out/canterly.log"
    fi
}

# ---------------------------------------------------------------------------------------------
# The game, a child of this shell

game_pid="" runtime=""

# Whether PID is a live (not zombie) child of this shell.
is_our_child() {
    local stat
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
    stat=${stat##*) } # "S ppid ..." after the command name, which may hold blanks
    local state=${stat%% *} rest=${stat#* }
    local ppid=${rest%% *}
    [ "$state" != Z ] && [ "$ppid" = "$$" ]
}

# Ends one child: TERM, then KILL after 3 s; reaps it.
stop_child() {
    local pid=$1
    [ -n "$pid" ] || return 0
    if is_our_child "$pid"; then
        kill -TERM "$pid" 2>/dev/null
        local tries=0
        while is_our_child "$pid" && [ $tries -lt 60 ]; do
            sleep 0.05
            tries=$((tries + 1))
        done
        is_our_child "$pid" && kill -KILL "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
    return 0
}

cleanup() {
    local status=$?
    trap - EXIT
    trap '' INT TERM HUP
    stop_child "$game_pid"
    [ -n "$runtime" ] && rm -rf -- "$runtime"
    exit "$status"
}
trap cleanup EXIT
trap 'log "interrupted"; exit 130' INT
trap 'log "terminated"; exit 143' TERM
trap 'log "hung up"; exit 129' HUP

game_status=""
watch_game=yes # whether wait_for treats the game's end as a failure
# Whether the game has ended; if so, reaps it into game_status.
game_ended() {
    is_our_child "$game_pid" && return 1
    wait "$game_pid"
    game_status=$?
    game_pid=""
    return 0
}

# wait_for SECONDS WHAT COMMAND...: runs COMMAND every 0.1 s until it succeeds. Fails the step
# when SECONDS have passed, or at once when (while watch_game is yes) the game has ended
# meanwhile.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    clock
    local deadline=$((now_ms + seconds * 1000))
    while :; do
        "$@" && return 0
        if [ "$watch_game" = yes ] && [ -n "$game_pid" ] && game_ended; then
            fail "the game ended with status $game_status while waiting for $what"
        fi
        clock
        [ "$now_ms" -lt "$deadline" ] || fail "gave up after ${seconds} s waiting for $what"
        sleep 0.1
    done
}

# ---------------------------------------------------------------------------------------------
# Windows, controls and screenshots

found_window=""
# Sets found_window to the viewable top-level window whose title is exactly TITLE.
find_window() {
    local id
    found_window=""
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>>"$tools_log"); do
        if [ "$(xdotool getwindowname "$id" 2>>"$tools_log")" = "$1" ]; then
            found_window=$id
            return 0
        fi
    done
    return 1
}

window_viewable() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

window_gone() {
    ! window_viewable "$1"
}

has_focus() {
    [ "$(xdotool getwindowfocus 2>>"$tools_log")" = "$1" ]
}

win_x=0 win_y=0 win_w=0 win_h=0
# Sets win_x, win_y, win_w and win_h to the window's place on the screen.
window_geometry() {
    local key value
    win_w=0
    while IFS='=' read -r key value; do
        case $key in
        X) win_x=$value ;;
        Y) win_y=$value ;;
        WIDTH) win_w=$value ;;
        HEIGHT) win_h=$value ;;
        esac
    done < <(xdotool getwindowgeometry --shell "$1" 2>>"$tools_log")
    [ "$win_w" -gt 0 ]
}

snapshot=""
# Reads the game's accessibility tree into the file $snapshot (see atspi_snapshot.py).
take_snapshot() {
    timeout 20 "$python" "$snapshot_tool" "$game_pid" >"$snapshot" 2>>"$tools_log"
}

# Prints the rows of the last snapshot that are showing and belong to the window, with the role.
showing_rows() {
    awk -F'\t' -v window="$1" -v role="$2" \
        '$1 == window && $2 == role && $9 ~ /(^|,)showing(,|$)/ && $7 > 0 && $8 > 0' "$snapshot"
}

ctl_x=0 ctl_y=0 ctl_w=0 ctl_h=0 ctl_states=""
# find_control WINDOW ROLE NAME: sets ctl_x, ctl_y, ctl_w, ctl_h and ctl_states to the place on
# the screen of a showing control of the window with that role and accessible name.
find_control() {
    take_snapshot || return 1
    local row
    row=$(showing_rows "$1" "$2" | awk -F'\t' -v name="$3" '$3 == name { print $5, $6, $7, $8, $9; exit }')
    [ -n "$row" ] || return 1
    read -r ctl_x ctl_y ctl_w ctl_h ctl_states <<<"$row"
}

# photograph WINDOW FILE [CROP]: saves the window (or the part CROP, WxH+X+Y, of the screen) into
# OUTPUT_DIR/FILE, and succeeds once the picture shows more than a blank window would.
photograph() {
    local file=$out/$2 colours
    if [ $# -ge 3 ]; then
        import -window root -crop "$3" +repage "$file" 2>>"$tools_log" || return 1
    else
        import -window "$1" "$file" 2>>"$tools_log" || return 1
    fi
    colours=$(convert "$file" -format %k info: 2>>"$tools_log") || return 1
    [ "${colours:-0}" -ge 8 ]
}

# ---------------------------------------------------------------------------------------------
# The accessibility snapshots go into the session's folder, which ends with the session.
runtime=$(mktemp -d "${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}/e2e.XXXXXX") || fail "cannot make a temporary folder"
snapshot=$runtime/atspi.tsv
log "X server on display $DISPLAY"

# ---------------------------------------------------------------------------------------------
begin "start the game under $comma_locale"
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR \
    QT_ENABLE_HIGHDPI_SCALING QT_STYLE_OVERRIDE LANGUAGE
export QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
LANG=$comma_locale LC_ALL=$comma_locale "$game" >"$out/canterly.log" 2>&1 &
game_pid=$!
log "game started as process $game_pid"

begin "the betting window appears"
wait_for 20 "the window 'Betting form' to be mapped" find_window "Betting form"
betting=$found_window
wait_for 20 "the accessibility tree to show the check box 'Horse 1 will win'" \
    find_control "Betting form" "check box" "Horse 1 will win"
wait_for 10 "a screenshot of the betting window" photograph "$betting" betting.png
log "saved $out/betting.png"

begin "tick 'Horse 1 will win'"
window_geometry "$betting" || fail "cannot read the place of the betting window"
box_left=$((ctl_x - win_x))
box_middle=$((ctl_y - win_y + ctl_h / 2))
# The layout puts the box's left edge at 720 of the window's 4095 twips and its middle at
# 720 + 255 / 2 of 2055; the accessibility tree must agree, or we are not looking at that box.
layout_left=$(((720 * win_w + 2047) / 4095))
layout_middle=$(((847 * win_h + 1027) / 2055))
log "window ${win_w}x${win_h} at $win_x,$win_y; box at $box_left,$box_middle in it, the layout says $layout_left,$layout_middle"
if [ $((box_left - layout_left)) -lt -3 ] || [ $((box_left - layout_left)) -gt 3 ] ||
    [ $((box_middle - layout_middle)) -lt -3 ] || [ $((box_middle - layout_middle)) -gt 3 ]; then
    fail "the check box is not where the layout puts it"
fi
case ",$ctl_states," in *,checked,*) fail "the check box is ticked before anyone clicked it" ;; esac
# On the box's square, which is its leftmost part.
xdotool mousemove --window "$betting" $((box_left + (ctl_w < 14 ? ctl_w / 2 : 7))) "$box_middle" click 1 2>>"$tools_log" ||
    fail "xdotool could not click into the betting window"

begin "the race window appears"
wait_for 10 "the window 'And there off!' to be mapped" find_window "And there off!"
race=$found_window
wait_for 10 "a screenshot of the race window" photograph "$race" race.png
log "saved $out/race.png"
wait_for 5 "the betting window to be hidden" window_gone "$betting"

begin "the result message appears"
wait_for 20 "the message box 'Canterly' after the race" find_window "Canterly"
message=$found_window
wait_for 10 "a screenshot of the message box" photograph "$message" message.png
log "saved $out/message.png"
message_text=""
read_message() {
    take_snapshot || return 1
    message_text=$(showing_rows "Canterly" "label" | awk -F'\t' '$3 != "" { print $3; exit }')
    [ -n "$message_text" ]
}
wait_for 10 "the accessibility tree to show the message's text" read_message
log "message: '$message_text'"
[[ $message_text =~ ^Horse\ ([12])\ won!\ \ You\ (won|lost)\ the\ bet!$ ]] ||
    fail "the message '$message_text' is not 'Horse N won!  You won the bet!' or '... lost the bet!'"
winner=${BASH_REMATCH[1]}
outcome=${BASH_REMATCH[2]}
if { [ "$winner" = 1 ] && [ "$outcome" != won ]; } || { [ "$winner" = 2 ] && [ "$outcome" != lost ]; }; then
    fail "the bet was on horse 1, so '$message_text' has the wrong outcome"
fi

begin "dismiss the message with Return"
xdotool windowfocus "$message" 2>>"$tools_log"
wait_for 5 "the message box to have the keyboard focus" has_focus "$message"
xdotool key Return 2>>"$tools_log" || fail "xdotool could not press Return"
wait_for 5 "the message box to close" window_gone "$message"

begin "the score shows the result, written with a decimal point"
score="" odds=""
# The score box is the text box named after its label "Your score"; without that name, the one
# text box the race window shows (the horses' speeds are hidden ones).
read_score() {
    take_snapshot || return 1
    local boxes
    score=$(showing_rows "And there off!" "text" | awk -F'\t' '$3 == "Your score" { print $4; exit }')
    if [ -z "$score" ]; then
        boxes=$(showing_rows "And there off!" "text" | awk -F'\t' '{ print $4 }')
        [ "$(printf '%s\n' "$boxes" | grep -c .)" -eq 1 ] || return 1
        score=$boxes
    fi
    odds=$(showing_rows "And there off!" "label" | awk -F'\t' '$3 ~ /^[0-9]+:[0-9]+$/ { print $3; exit }')
    [ -n "$score" ] && [ "$score" != 100 ] && [ -n "$odds" ]
}
wait_for 10 "the score box to change from 100 (the one text box shown in the race window)" read_score
log "score: '$score', odds: '$odds'"
[[ $score =~ ^-?[0-9]+(\.[0-9]+)?$ ]] || fail "the score '$score' is no number written with a decimal point"
case $score in *,*) fail "the score '$score' is written with a decimal comma" ;; esac
# The odds line shows the chosen horse's odds first. A lost bet costs the stake of 10; a won one
# adds 10 times the other horse's odds divided by the chosen horse's, rounded to cents.
if [ "$outcome" = won ]; then
    expected=$(awk -v odds="$odds" 'BEGIN { split(odds, o, ":"); printf "%.6f", 100 + 10 * o[2] / o[1] }')
else
    expected=90
fi
awk -v score="$score" -v expected="$expected" \
    'BEGIN { d = score - expected; exit !(d <= 0.0050001 && d >= -0.0050001) }' ||
    fail "after a bet of 10 on horse 1 at odds $odds that was $outcome the score should be $expected rounded to cents, not $score"
bottom_row=$(showing_rows "And there off!" "label" | awk -F'\t' '$3 ~ /^Horse [12]$/ { print $5, $3 }' |
    sort -n | cut -d' ' -f2- | paste -sd'|')
[ "$bottom_row" = "Horse 1|Horse $winner" ] ||
    fail "'Your bet' and 'What happened' should show 'Horse 1' and 'Horse $winner'; the window shows '$bottom_row'"

begin "choose File > Exit with the keyboard"
xdotool windowfocus "$race" 2>>"$tools_log"
wait_for 5 "the race window to have the keyboard focus" has_focus "$race"
xdotool key alt+i 2>>"$tools_log" || fail "xdotool could not press Alt+I"
wait_for 5 "the menu 'File' to open and show 'Exit'" find_control "And there off!" "menu item" "Exit"
window_geometry "$race" || fail "cannot read the place of the race window"
wait_for 10 "a screenshot of the open menu" photograph "$race" menu.png "${win_w}x${win_h}+${win_x}+${win_y}"
log "saved $out/menu.png"
xdotool key x 2>>"$tools_log" || fail "xdotool could not press X"

begin "the game ends with status 0"
watch_game=no
wait_for 10 "the game to end after 'Exit'" game_ended
[ "$game_status" = 0 ] || fail "the game ended with status $game_status instead of 0"
log "PASSED: the game ended with status 0"
