#!/usr/bin/env bash
# Benchmarks the game against a bare Qt Widgets program (bench/bare), both under a private Xvfb
# with no window manager, watched from outside with public tools: Xvfb, xdotool, /proc and
# bench/xprobe (a small X client that reports map and drawing events).
#
#   bench/run.sh [--smoke] [--game PATH] [--build-dir DIR] [--results FILE]
#
#   --smoke        one short round of every measurement (about a minute); exits non-zero only
#                  when measuring breaks, never because a goal is missed
#   --game PATH    measure this game binary instead of building one
#   --build-dir    where the game (unless --game), bench/bare and xprobe are built;
#                  default build-bench/ in the repository
#   --results FILE where the report goes; default bench/RESULTS.md, or smoke-results.md in the
#                  build directory with --smoke
#
# Needs: cmake, ninja, g++/cc, Qt 6 Widgets development files, libxcb1-dev, xvfb, xdotool.
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
smoke=false
game=""
build_dir="$repo/build-bench"
results=""
while [ $# -gt 0 ]; do
    case "$1" in
        --smoke) smoke=true ;;
        --game) game=$2; shift ;;
        --build-dir) build_dir=$2; shift ;;
        --results) results=$2; shift ;;
        *) echo "usage: $0 [--smoke] [--game PATH] [--build-dir DIR] [--results FILE]" >&2; exit 64 ;;
    esac
    shift
done

if $smoke; then
    starts=2 cpu_rounds=1 cpu_seconds=2 races=2 warmup_races=1 settle=1
    results=${results:-$build_dir/smoke-results.md}
else
    starts=15 cpu_rounds=5 cpu_seconds=10 races=50 warmup_races=5 settle=1
    results=${results:-$repo/bench/RESULTS.md}
fi

say() { printf '%s\n' "$*" >&2; }
die() { say "bench: $*"; exit 1; }

# Everything started here is ended on the way out, whatever the way out is.
work=$(mktemp -d "${TMPDIR:-/tmp}/canterly-bench.XXXXXX") || exit 1
pids=()
stop_pid() {
    local pid=$1 i
    kill -TERM "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
    for i in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 0
}
# A command run in the background and waited for, so that a signal ends the run at once.
fg_pid=""
run() {
    "$@" &
    fg_pid=$!
    wait "$fg_pid"
    local status=$?
    fg_pid=""
    return $status
}
cleanup() {
    local i
    [ -n "$fg_pid" ] && stop_pid "$fg_pid"
    # What was seen, for looking into a run afterwards.
    mkdir -p "$build_dir/bench-logs" 2>/dev/null &&
        cp -f "$work"/*.log "$work"/*.txt "$build_dir/bench-logs/" 2>/dev/null
    # Newest first, so that the X server goes last.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop_pid "${pids[i]}"; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

for tool in cmake cc Xvfb xdotool timeout; do
    command -v "$tool" >/dev/null || die "$tool is missing"
done
[ -f /usr/include/xcb/xcbext.h ] || die "libxcb1-dev is missing (xcb/xcbext.h)"

# ---------------------------------------------------------------------------------------- build
say "== building"
# The sources measured: the repository's commit as the build starts.
commit=$(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)
git -C "$repo" diff --quiet HEAD -- windows rules resources CMakeLists.txt 2>/dev/null ||
    commit="$commit with uncommitted changes"
game_build="given with --game"
if [ -z "$game" ]; then
    game_build="Release, built from the work tree"
    cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        >"$work/build.log" 2>&1 && cmake --build "$build_dir" --target canterly >>"$work/build.log" 2>&1 ||
        { cat "$work/build.log" >&2; die "building the game failed"; }
    game="$build_dir/canterly"
fi
[ -x "$game" ] || die "no game at $game"
cmake -S "$repo/bench/bare" -B "$build_dir/bare" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    >"$work/bare.log" 2>&1 && cmake --build "$build_dir/bare" >>"$work/bare.log" 2>&1 ||
    { cat "$work/bare.log" >&2; die "building bench/bare failed"; }
bare="$build_dir/bare/bare"
mkdir -p "$build_dir/xprobe"
cc -O2 -Wall -Wextra -o "$build_dir/xprobe/xprobe" "$repo/bench/xprobe/xprobe.c" -lxcb \
    2>"$work/xprobe.log" || { cat "$work/xprobe.log" >&2; die "building xprobe failed"; }
xprobe="$build_dir/xprobe/xprobe"

# ------------------------------------------------------------------------------------ X server
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; die "Xvfb did not start"; }
export DISPLAY=":$(head -n1 "$work/display")"
mkdir -m 700 "$work/runtime"
# The same quiet environment for both programs: no desktop session, no accessibility bus.
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_ACCESSIBILITY
say "== X server $DISPLAY"

# -------------------------------------------------------------------------------------- helpers
clk_tck=$(getconf CLK_TCK)
now_us() { echo "${EPOCHREALTIME/./}"; }

# Waits until FILE has a line matching PATTERN, at most SECONDS.
wait_line() {
    local file=$1 pattern=$2 seconds=$3 i
    for ((i = 0; i < seconds * 200; i++)); do
        grep -q -- "$pattern" "$file" 2>/dev/null && return 0
        sleep 0.005
    done
    return 1
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# "<utime+stime in clock ticks> <on-CPU ns of all threads>" of a process.
cpu_of() {
    local stat rest fields ns=0 t v
    read -r stat <"/proc/$1/stat" || return 1
    rest=${stat##*) }
    read -r -a fields <<<"$rest"
    for t in /proc/"$1"/task/*/schedstat; do
        read -r v _ <"$t" 2>/dev/null && ns=$((ns + v))
    done
    echo "$((fields[11] + fields[12])) $ns"
}

# Starts a program and waits for its window titled TITLE to be mapped on the X server.
# Sets started_pid, started_window and startup_us (exec to MapNotify).
start_program() {
    local title=$1 out t0 t_map
    shift
    out="$work/probe.$RANDOM$RANDOM"
    "$xprobe" wait-map "$title" 20000 >"$out" 2>>"$work/xprobe.log" &
    local probe=$!
    fg_pid=$probe
    wait_line "$out" '^ready$' 10 || die "xprobe did not start"
    t0=$(now_us)
    "$@" >>"$work/programs.log" 2>&1 &
    started_pid=$!
    pids+=("$started_pid")
    if ! wait "$probe"; then
        tail -n 20 "$work/programs.log" >&2
        die "no window '$title' from $* within 20 s"
    fi
    fg_pid=""
    read -r t_map started_window < <(sed -n 2p "$out")
    startup_us=$((t_map / 1000 - t0))
    rm -f "$out"
}

stop_program() {
    local pid=$1 i
    stop_pid "$pid"
    for i in "${!pids[@]}"; do [ "${pids[i]}" = "$pid" ] && unset 'pids[i]'; done
    pids=("${pids[@]}")
}

geometry() { # prints "WIDTH HEIGHT" of a window
    timeout 10 xdotool getwindowgeometry --shell "$1" |
        awk -F= '$1 == "WIDTH" { w = $2 } $1 == "HEIGHT" { h = $2 } END { print w, h }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
calc() { awk "BEGIN { printf \"$1\", $2 }"; }
verdict() { awk "BEGIN { exit !($1) }" && echo met || echo missed; }

# ------------------------------------------------------------------------------------ start-up
say "== start-up and memory: $starts runs each, in turn"
game_title="Betting form"
# A first run of each, not counted, warms the file cache and tells the betting window's size,
# which the bare window then takes.
start_program "$game_title" "$game"
read -r bet_w bet_h < <(geometry "$started_window")
stop_program "$started_pid"
bare_size="${bet_w}x${bet_h}"
start_program Bare "$bare" --size "$bare_size"
stop_program "$started_pid"

: >"$work/startup.game" ; : >"$work/startup.bare" ; : >"$work/startup.text"
# "text" is bench/bare --text: the bare window with one label, for comparison only.
programs=(game bare text)
for ((run = 1; run <= starts; run++)); do
    for ((k = 0; k < 3; k++)); do
        which=${programs[(run + k) % 3]}
        case $which in
            game) start_program "$game_title" "$game" ;;
            bare) start_program Bare "$bare" --size "$bare_size" ;;
            text) start_program Bare "$bare" --text --size "$bare_size" ;;
        esac
        run sleep "$settle"
        echo "$startup_us $(rss_kb "$started_pid")" >>"$work/startup.$which"
        stop_program "$started_pid"
    done
done
startup_ms() { cut -d' ' -f1 "$work/startup.$1" | median | awk '{ printf "%.1f", $1 / 1000 }'; }
startup_range() { cut -d' ' -f1 "$work/startup.$1" | sort -n | awk 'NR == 1 { a = $1 } END { printf "%.1f–%.1f", a / 1000, $1 / 1000 }'; }
startup_game_ms=$(startup_ms game)
startup_bare_ms=$(startup_ms bare)
startup_text_ms=$(startup_ms text)
rss_game=$(cut -d' ' -f2 "$work/startup.game" | median)
rss_bare=$(cut -d' ' -f2 "$work/startup.bare" | median)
rss_text=$(cut -d' ' -f2 "$work/startup.text" | median)
startup_ratio=$(calc "%.2f" "$startup_game_ms / $startup_bare_ms")
startup_ratio_text=$(calc "%.2f" "$startup_game_ms / $startup_text_ms")
rss_ratio=$(calc "%.2f" "$rss_game / $rss_bare")
rss_ratio_text=$(calc "%.2f" "$rss_game / $rss_text")
startup_range_game=$(startup_range game)
startup_range_bare=$(startup_range bare)
startup_range_text=$(startup_range text)
say "   start-up median: game $startup_game_ms ms, bare $startup_bare_ms ms (ratio $startup_ratio), bare --text $startup_text_ms ms"
say "   RSS median: game $rss_game kB, bare $rss_bare kB (ratio $rss_ratio), bare --text $rss_text kB"

# ------------------------------------------------------------------------------ CPU while idle
say "== CPU while waiting: $cpu_rounds × $cpu_seconds s each, alternating"
measure_cpu() { # pid → prints "<clock ticks> <ns> <wall µs>" used over cpu_seconds
    local pid=$1 a b t0 t1
    read -r -a a < <(cpu_of "$pid") || return 1
    t0=$(now_us)
    run sleep "$cpu_seconds"
    read -r -a b < <(cpu_of "$pid") || return 1
    t1=$(now_us)
    echo "$((b[0] - a[0])) $((b[1] - a[1])) $((t1 - t0))"
}
# CPU seconds per wall second over all rounds: "<from clock ticks> <from ns>".
cpu_rate() {
    awk -v hz="$clk_tck" '{ k += $1; n += $2; t += $3 } END { printf "%.5f %.5f", k / hz / (t / 1e6), n / 1e9 / (t / 1e6) }' "$1"
}
: >"$work/cpu.game" ; : >"$work/cpu.bare"
for ((round = 1; round <= cpu_rounds; round++)); do
    if ((round % 2)); then order="bare game"; else order="game bare"; fi
    for which in $order; do
        if [ "$which" = game ]; then
            start_program "$game_title" "$game"
        else
            start_program Bare "$bare" --timers --size "$bare_size"
        fi
        run sleep "$settle" # the game has drawn its odds by then
        measure_cpu "$started_pid" >>"$work/cpu.$which" || die "could not read the CPU time"
        stop_program "$started_pid"
    done
done
read -r cpu_game cpu_game_ns < <(cpu_rate "$work/cpu.game")
read -r cpu_bare cpu_bare_ns < <(cpu_rate "$work/cpu.bare")
cpu_ratio=$(calc "%.2f" "$cpu_game / $cpu_bare")
cpu_ratio_ns=$(calc "%.2f" "$cpu_game_ns / $cpu_bare_ns")
cpu_rounds_game=$(awk -v hz="$clk_tck" '{ printf "%s%.4f", (NR > 1 ? ", " : ""), $1 / hz / ($3 / 1e6) }' "$work/cpu.game")
cpu_rounds_bare=$(awk -v hz="$clk_tck" '{ printf "%s%.4f", (NR > 1 ? ", " : ""), $1 / hz / ($3 / 1e6) }' "$work/cpu.bare")
say "   betting phase: game $cpu_game, bare --timers $cpu_bare CPU s/s, ratio $cpu_ratio (sched $cpu_ratio_ns)"

# ----------------------------------------------------------------------------------- the races
say "== $races races through the windows"
race_title="And there off!"
"$xprobe" watch "$race_title" >"$work/watch.log" 2>>"$work/xprobe.log" &
pids+=($!)
watch_pid=$!
wait_line "$work/watch.log" '^ready$' 10 || die "xprobe watch did not start"

# A bare --timers window runs beside the game through the whole session, out of its way, and
# is measured over the very same intervals: what the machine does meanwhile touches both alike.
start_program Bare "$bare" --timers --size "$bare_size" --at 800,700
side_pid=$started_pid
start_program "$game_title" "$game"
game_pid=$started_pid
bet_window=$started_window
read -r bet_w bet_h < <(geometry "$bet_window")
run sleep "$settle"
: >"$work/side.game" ; : >"$work/side.bare"
for ((round = 1; round <= cpu_rounds; round++)); do
    read -r -a g0 < <(cpu_of "$game_pid")
    read -r -a b0 < <(cpu_of "$side_pid")
    t0=$(now_us)
    run sleep "$cpu_seconds"
    read -r -a g1 < <(cpu_of "$game_pid")
    read -r -a b1 < <(cpu_of "$side_pid")
    t1=$(now_us)
    echo "$((g1[0] - g0[0])) $((g1[1] - g0[1])) $((t1 - t0))" >>"$work/side.game"
    echo "$((b1[0] - b0[0])) $((b1[1] - b0[1])) $((t1 - t0))" >>"$work/side.bare"
done
read -r side_game side_game_ns < <(cpu_rate "$work/side.game")
read -r side_bare side_bare_ns < <(cpu_rate "$work/side.bare")
side_ratio=$(calc "%.2f" "$side_game / $side_bare")
side_ratio_ns=$(calc "%.2f" "$side_game_ns / $side_bare_ns")
say "   betting phase, side by side: game $side_game, bare --timers $side_bare CPU s/s, ratio $side_ratio (sched $side_ratio_ns)"

# A stake of 1 point, so that 50 races never run the score below the stake.
timeout 10 xdotool windowfocus --sync "$bet_window" || die "could not focus the betting window"
timeout 10 xdotool mousemove --window "$bet_window" $((bet_w * 2167 / 4095)) $((bet_h * 1822 / 2055)) \
    click 1 key ctrl+a type 1 || die "xdotool failed"
sleep 0.2

race_window=""
: >"$work/race.cpu" ; : >"$work/race.rss" ; : >"$work/race.side"

# The first window titled TITLE (or, for an empty title, the first menu) mapped after line LINES
# of the watch log.
mapped_since() {
    tail -n +"$(($1 + 1))" "$work/watch.log" | awk -v t="$2" '
        $1 != "M" { next }
        t == "" { if ($4 == 1) { print $3; exit } next }
        { n = $0; sub(/^M [0-9]+ [0-9]+ [01] /, "", n); if (n == t) { print $3; exit } }'
}

play_again() {
    local try lines popup pw ph
    for try in 1 2 3 4 5; do
        "$xprobe" wait-map "$game_title" 0 >/dev/null && return 0
        timeout 10 xdotool windowfocus --sync "$race_window" 2>/dev/null || { sleep 0.5; continue; }
        lines=$(wc -l <"$work/watch.log")
        timeout 10 xdotool key alt+i || return 1
        popup=""
        for _ in $(seq 200); do
            popup=$(mapped_since "$lines" "")
            [ -n "$popup" ] && break
            sleep 0.01
        done
        if [ -n "$popup" ]; then
            sleep 0.05
            read -r pw ph < <(geometry "$popup")
            if [ -n "$pw" ] && [ -n "$ph" ]; then
                # The second of the two items; a greyed-out item ignores the click and the menu
                # stays open, so a click too early never reaches "Exit".
                timeout 10 xdotool mousemove --window "$popup" $((pw / 2)) $((ph * 3 / 4)) click 1 || return 1
                run "$xprobe" wait-map "$game_title" 3000 >/dev/null && return 0
            fi
        fi
        timeout 10 xdotool key Escape Escape
        sleep 0.3
    done
    return 1
}

for ((race = 1; race <= races; race++)); do
    run "$xprobe" wait-map "$game_title" 10000 >/dev/null || die "race $race: no betting window"
    # A player bets at any moment of the race window's 100 ms timer, which never stops: a random
    # wait keeps this script's own rhythm out of where the bet falls between two ticks.
    sleep "0.2$(printf '%02d' $((RANDOM % 100)))"
    rss_kb "$game_pid" >>"$work/race.rss"
    read -r -a c0 < <(cpu_of "$game_pid")
    read -r -a s0 < <(cpu_of "$side_pid")
    t0=$(now_us)
    lines=$(wc -l <"$work/watch.log")
    raced=""
    for try in 1 2 3; do
        # "Horse 1 will win": its left edge and middle are at 720/4095 and (720+127)/2055 of
        # the window; 60 twips further right to be inside the box whatever the rounding.
        timeout 10 xdotool mousemove --window "$bet_window" $((bet_w * 780 / 4095)) $((bet_h * 847 / 2055)) \
            click 1 || die "xdotool failed"
        for _ in $(seq 300); do
            raced=$(mapped_since "$lines" "$race_title")
            [ -n "$raced" ] && break
            [ -n "$(mapped_since "$lines" Canterly)" ] && die "race $race: a message instead of a race (stake refused?)"
            sleep 0.01
        done
        [ -n "$raced" ] && break
    done
    [ -n "$raced" ] || die "race $race: clicking the horse started no race"
    race_window=$raced
    run "$xprobe" wait-map Canterly 15000 >"$work/box" || die "race $race: no message box within 15 s"
    read -r -a c1 < <(cpu_of "$game_pid")
    read -r -a s1 < <(cpu_of "$side_pid")
    t1=$(now_us)
    read -r _ box < <(sed -n 2p "$work/box")
    echo "$((c1[0] - c0[0])) $((c1[1] - c0[1])) $((t1 - t0))" >>"$work/race.cpu"
    echo "$((s1[0] - s0[0])) $((s1[1] - s0[1])) $((t1 - t0))" >>"$work/race.side"
    timeout 10 xdotool windowfocus --sync "$box" 2>/dev/null
    timeout 10 xdotool key Return || die "xdotool failed"
    run "$xprobe" wait-gone "$box" 5000 || die "race $race: the message box stayed"
    sleep 0.25 # "Play again" is enabled again on the race timer's next tick
    play_again || die "race $race: could not choose Play again"
done
run "$xprobe" wait-map "$game_title" 10000 >/dev/null || die "no betting window after the races"
sleep 0.2
rss_kb "$game_pid" >>"$work/race.rss"
stop_program "$game_pid"
stop_program "$side_pid"
stop_program "$watch_pid"

# Race CPU: CPU seconds per wall second from just before the bet to the message, all races.
read -r race_cpu_ticks race_cpu_ns < <(cpu_rate "$work/race.cpu")
race_cpu_ratio=$(calc "%.2f" "$race_cpu_ticks / $cpu_bare")
race_cpu_ratio_ns=$(calc "%.2f" "$race_cpu_ns / $cpu_bare_ns")
read -r race_side race_side_ns < <(cpu_rate "$work/race.side")
race_side_ratio=$(calc "%.2f" "$race_cpu_ticks / $race_side")
race_side_ratio_ns=$(calc "%.2f" "$race_cpu_ns / $race_side_ns")

# Memory over the races: RSS before each race and once after the last.
rss_first=$(sed -n 1p "$work/race.rss")
rss_warm=$(sed -n "$((warmup_races + 1))p" "$work/race.rss")
rss_last=$(tail -n1 "$work/race.rss")
rss_max=$(sort -n "$work/race.rss" | tail -n1)
rss_growth=$((rss_last - rss_warm))
say "   RSS before race 1: $rss_first kB, after warm-up: $rss_warm kB, after the last: $rss_last kB"

# Race timing from the X server's view of the race window: the bet is the race window's map,
# each timer tick that moves the horses is one burst of drawing in it, and the settlement is the
# message box's map. A move repaints a horse picture's old and new place at once: a rectangle as
# tall as the picture and wider than it (the layout's pHorse boxes: 1695 × 1935 twips from the
# left edge at 240 twips, at the game's scale, which the betting window's width of 4095 twips
# tells, a multiple of 0.25 twips a pixel). A repaint of a picture where it stands, as when the
# window appears or is activated, is no move.
read -r horse_w horse_h < <(awk -v bw="$bet_w" 'function px(t) { return int(t / s + 0.5) }
    BEGIN { s = int(4095 / bw * 4 + 0.5) / 4; print px(1935) - px(240), px(2775) - px(840) }')
awk -v title="$race_title" -v hw="$horse_w" -v hh="$horse_h" '
    function valid(k) { return k == 18 || k == 20 || k == 22 || k == 26 || k == 30 || k == 36 || k == 44 || k == 59 || k == 88 }
    $1 == "M" {
        name = $0; sub(/^M [0-9]+ [0-9]+ [01] /, "", name)
        if (name == title) { win = $3; racing = 1; tmap = $2; moves = 0; first = 0; burst = 0; maxgap = 0 }
        else if (name == "Canterly" && racing) {
            racing = 0
            fixed = 0
            # A first tick that came before the window was first painted shows no move of its
            # own: then the first move comes more than one interval after the bet.
            if (!valid(moves) && valid(moves + 1) && first - tmap > 100e6) { moves++; fixed = 1 }
            # moves = ticks that moved the horses; one more tick settles
            printf "%d %.3f %.3f %.3f %.3f %.3f %d %d\n", moves, ($2 - tmap) / 1e6, (first - tmap) / 1e6, \
                (burst - first) / 1e6, ($2 - burst) / 1e6, (moves > 1 ? maxgap / 1e6 : 0), valid(moves), fixed
        }
        next
    }
    $1 == "D" && racing && $3 == win && $7 == hh && $6 > hw {
        if (burst == 0 || $2 - burst > 30e6) {
            moves++
            if (first == 0) first = $2
            else if ($2 - burst > maxgap) maxgap = $2 - burst
            burst = $2
        }
    }
' "$work/watch.log" >"$work/races.txt"
# columns: moves, bet→message ms, bet→first move ms, first→last move ms, last move→message ms,
#          longest gap between moves ms, tick count valid, first tick hidden by the first paint
races_seen=$(wc -l <"$work/races.txt")
[ "$races_seen" -eq "$races" ] || die "saw $races_seen races in the X events, played $races"
timing=$(awk '
    $7 == 1 {
        n++; N = $1 + 1
        r = $2 / (N * 100); s += r; if (r < rmin || n == 1) rmin = r; if (r > rmax || n == 1) rmax = r
        if (r >= 0.98 && r <= 1.02) within++
        seen = $1 - $8 # moves drawn; a hidden first tick has none
        if (seen > 1) { p = $4 / ((seen - 1) * 100); ps += p; pn++; if (p > pmax || pn == 1) pmax = p; if (p < pmin || pn == 1) pmin = p }
        lat += $5 - 100; phase += $3
        if ($6 > gmax) gmax = $6
    }
    $7 != 1 { bad++ }
    $8 == 1 { fixed++ }
    END { if (n == 0) { print "0", bad + 0, "0 0 0 0 0 0 0 0 0 0 0"; exit }
          if (pn == 0) { pn = 1; pmin = pmax = 0 }
          printf "%d %d %.4f %.4f %.4f %d %.5f %.5f %.5f %.1f %.1f %.1f %d\n", n, bad + 0, s / n, rmin, rmax, within + 0,
          ps / pn, pmin, pmax, lat / n, phase / n, gmax, fixed + 0 }
' "$work/races.txt")
read -r t_n t_bad t_mean t_min t_max t_within p_mean p_min p_max t_lat t_phase t_gmax t_fixed <<<"$timing"
ticks_seen=$(awk '{ print $1 + 1 }' "$work/races.txt" | sort -n | uniq -c | awk '{ printf "%s%d×%d", (NR > 1 ? ", " : ""), $1, $2 }')
say "   race timing: bet→message / (ticks × 100 ms) mean $t_mean ($t_min–$t_max), pacing $p_mean"
say "   race CPU: $race_cpu_ticks CPU s/s, ratio $race_cpu_ratio (sched $race_cpu_ratio_ns); side by side $race_side_ratio (sched $race_side_ratio_ns)"

# ------------------------------------------------------------------------------------- report
qt_version=$(pkg-config --modversion Qt6Core 2>/dev/null || dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null)
xvfb_version=$(dpkg-query -W -f='${Version}' xvfb 2>/dev/null)
cpu_model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
notes=""
[ -f "$results" ] && notes=$(sed -n '/^<!-- notes -->$/,$p' "$results")
mode=$($smoke && echo "smoke run, short and rough" || echo "full run")
{
cat <<EOF
# Benchmarks

Written by \`bench/run.sh\` ($mode) on $(date -u).

Machine: $(nproc) CPUs, $cpu_model; Linux $(uname -r); Qt $qt_version; Xvfb $xvfb_version at 1280×1024×24, no window manager.

The game is \`$(realpath --relative-to="$repo" "$game" 2>/dev/null || echo "$game")\` ($game_build; the repository at $commit). It is compared with
\`bench/bare\`: a Qt Widgets program with one empty window of the betting window's size
(${bare_size}), with \`--timers\` also a 100 ms and a 1 ms \`Qt::PreciseTimer\` doing nothing.
Both run with the same environment, one at a time, started in turn. \`bare --text\` also has
one label with a caption, so it pays for the font system too, as any window with a text does.

| What | Game | Bare | Ratio / figure | Goal | |
|---|---|---|---|---|---|
| Start-up, exec → window mapped (median of $starts) | $startup_game_ms ms | $startup_bare_ms ms | $startup_ratio | ≤ 1.15 | $(verdict "$startup_ratio <= 1.15") |
| Resident memory ${settle} s after mapping (median of $starts) | $rss_game kB | $rss_bare kB | $rss_ratio | ≤ 1.2 | $(verdict "$rss_ratio <= 1.2") |
| For comparison: start-up against \`bare --text\` | $startup_game_ms ms | $startup_text_ms ms | $startup_ratio_text | | |
| For comparison: memory against \`bare --text\` | $rss_game kB | $rss_text kB | $rss_ratio_text | | |
| RSS growth, after race $warmup_races → after race $races | $rss_warm → $rss_last kB | | $rss_growth kB | < 100 kB | $(verdict "$rss_growth < 100") |
| CPU in the betting phase ($cpu_rounds × $cpu_seconds s) | $cpu_game s/s | $cpu_bare s/s (\`--timers\`) | $cpu_ratio | ≤ 1.1 | $(verdict "$cpu_ratio <= 1.1") |
| CPU in the betting phase, bare \`--timers\` side by side ($cpu_rounds × $cpu_seconds s) | $side_game s/s | $side_bare s/s | $side_ratio | ≤ 1.1 | $(verdict "$side_ratio <= 1.1") |
| CPU during races (bet → message, $races races) | $race_cpu_ticks s/s | $cpu_bare s/s (\`--timers\`) | $race_cpu_ratio | ≤ 1.1 | $(verdict "$race_cpu_ratio <= 1.1") |
| CPU during races, bare \`--timers\` side by side over the same intervals | $race_cpu_ticks s/s | $race_side s/s | $race_side_ratio | ≤ 1.1 | $(verdict "$race_side_ratio <= 1.1") |
| Race: bet → message ÷ (ticks × 100 ms), $t_n races | | | mean $t_mean, $t_min–$t_max; $t_within of $t_n within 2 % | within 2 % | $(verdict "$t_within == $t_n") |
| Race: tick pacing, first → last horse move ÷ ((moves − 1) × 100 ms) | | | mean $p_mean, $p_min–$p_max | within 2 % | $(verdict "$p_min >= 0.98 && $p_max <= 1.02") |

Details:

- Start-up range: game $startup_range_game ms, bare $startup_range_bare ms, bare --text $startup_range_text ms.
- CPU from the scheduler's nanosecond counts (\`/proc/PID/task/*/schedstat\`) instead of
  \`/proc/PID/stat\`'s clock ticks: betting phase $cpu_game_ns vs $cpu_bare_ns s/s (ratio $cpu_ratio_ns), side by side
  $side_game_ns vs $side_bare_ns s/s (ratio $side_ratio_ns); races $race_cpu_ns s/s (ratio $race_cpu_ratio_ns), side by side
  against $race_side_ns s/s (ratio $race_side_ratio_ns).
- CPU in the betting phase, round by round (s/s): game $cpu_rounds_game; bare --timers $cpu_rounds_bare.
  \`/proc/PID/stat\` counts in steps of 1/${clk_tck} s, so one ${cpu_seconds} s round holds only about
  $(calc "%.0f" "$cpu_bare * $cpu_seconds * $clk_tck") steps; the table adds up all rounds.
- Resident memory before the first race $rss_first kB, highest seen $rss_max kB.
- Ticks per race seen (count × ticks): $ticks_seen. Races whose move count is no possible one (left out): $t_bad; races whose first tick came before the window's first paint (counted with it): $t_fixed.
- The first tick came on average $t_phase ms after the bet; the message box was mapped on
  average $t_lat ms after the settling tick was due (last move + 100 ms); the longest gap between
  two moves was $t_gmax ms.

## How it was measured

- **Start-up**: \`xprobe wait-map\` listens for MapNotify on the root window first; the time from
  just before bash forks the program (\`\$EPOCHREALTIME\`) to the MapNotify of the window titled
  "Betting form" (resp. "Bare"). One uncounted run of each first warms the file cache.
- **Memory**: \`VmRSS\` from \`/proc/PID/status\`, ${settle} s after the window was mapped; the
  growth is \`VmRSS\` in the betting phase before each race, played with xdotool through the
  real windows: click "Horse 1 will win", wait for the box "Canterly", Return, File (Alt+I) and a
  click on "Play again". The stake is typed as 1 once, so that the score never falls below it.
- **CPU**: utime+stime from \`/proc/PID/stat\` over the wall time; betting phase: ${settle} s after
  the window appeared (the odds are drawn by then), nothing typed, $cpu_rounds rounds of
  $cpu_seconds s for each program, alternating, added up; races: from
  just before the click on the horse to the message box, summed over all races, so it includes
  the click's handling, the race window's appearance and the box's creation. The CPU time of an
  idle program drifts with what else the machine does, so the rows "side by side" also measure a
  bare \`--timers\` window that runs beside the game, out of its way, over exactly the same
  intervals (first $cpu_rounds × $cpu_seconds s of betting phase, then the races).
- **Race timing**: measured from outside on the real program rather than in an instrumented
  build, because it then includes everything the player sees: \`xprobe watch\` creates a DAMAGE
  object on the race window and logs every drawing request and every top-level map. The bet is
  the race window's map (done by the click's handler), every 100 ms tick that moves the horses
  is one burst of drawing that repaints a horse picture's old and new place together, and the
  settling tick maps the message box. So a race of N ticks shows N − 1 moves; N − 1 must be
  ceil(176 / m) for a speed m of 2 to 10 (18, 20, 22, 26, 30, 36, 44, 59 or 88), which checks
  the count. The speeds themselves are not visible from outside; an instrumented build reading
  \`GameState::Text1\`/\`Text2\` would see them, but would no longer be the program played.
  The race window's timer runs for the life of the program, so the first tick comes 0–100 ms
  after the bet and bet → message is (N − 1) × 100 ms plus that phase plus the box's creation:
  the ratio to N × 100 ms is expected between (N − 1)/N and 1, i.e. down to 0.95 for the
  shortest races. Each bet waits a random 0–99 ms more, so that the phase is not set by this
  script's rhythm. The pacing line removes the phase: it compares the time between the first
  and the last move with the number of 100 ms intervals between them.
EOF
[ -n "$notes" ] && printf '\n%s\n' "$notes"
} >"$results"
say "== report written to $results"
exit 0
