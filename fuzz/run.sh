#!/usr/bin/env bash
# Builds and runs the fuzz targets with Clang, in a build folder of their own.
#   fuzz/run.sh BUILD_DIR build
#   fuzz/run.sh BUILD_DIR run TARGET SECONDS
# A run first replays the committed seeds and every regression input, then fuzzes for SECONDS.
# A crashing input is written to BUILD_DIR/crashes/; copy it into fuzz/regressions/TARGET/.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$1
action=$2

case "$action" in
build)
    compiler=$(command -v clang++-14 || command -v clang++)
    cmake -S "$here/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER="$compiler" -DCANTERLY_BUILD_WINDOWS=OFF -DBUILD_TESTING=OFF \
        -DCANTERLY_FUZZ=ON -DCANTERLY_WARNINGS_AS_ERRORS=ON > "$build.configure.log" 2>&1 ||
        { cat "$build.configure.log"; exit 1; }
    cmake --build "$build" --parallel
    ;;
run)
    target=$3
    seconds=$4
    binary="$build/fuzz/${target}_fuzz"
    work="$build/corpus/$target"
    mkdir -p "$work" "$build/crashes"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    replay=("$here/corpus/$target"/* "$here/regressions/$target"/*)
    existing=()
    for input in "${replay[@]}"; do [ -f "$input" ] && existing+=("$input"); done
    if [ ${#existing[@]} -gt 0 ]; then
        "$binary" -runs=1 "${existing[@]}" > "$build/$target.replay.log" 2>&1 ||
            { tail -40 "$build/$target.replay.log"; echo "a seed or regression input fails"; exit 1; }
    fi
    "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$target-" "$work" "$here/corpus/$target" \
        > "$build/$target.fuzz.log" 2>&1 || { tail -60 "$build/$target.fuzz.log"; exit 1; }
    grep -E '^(stat::number_of_executed_units|Done)' "$build/$target.fuzz.log" || true
    ;;
*)
    echo "usage: $0 BUILD_DIR build | run TARGET SECONDS" >&2
    exit 2
    ;;
esac
