#!/usr/bin/env bash
# Builds the release packages twice, as two packagers would, and checks that they are the same:
#   1. copies the source (the files git knows, as they are in the working tree) into two scratch
#      folders of different names and depths;
#   2. in each, configures the "release" preset, builds it with the compiler lines shown and makes
#      the packages with the "deb" target; the second build runs later, with another umask,
#      locale, time zone and number of jobs;
#   3. compares the two programs and the two sets of packages byte for byte (diffoscope shows
#      where they differ) and prints the packages' SHA-256 checksums;
#   4. checks the first build's packages: the program is stripped, its symbols are in the
#      -dbgsym package under its build id, and gdb reads a backtrace of the packaged program from
#      them (and none without them); lintian --pedantic finds no tag in either package and blhc
#      finds nothing in the build log.
#
# Usage: reproducible_test.sh SOURCE_DIR WORK_DIR CMAKE
# SOURCE_DATE_EPOCH, when set, is passed on; otherwise it is the time of the source's last commit,
# as the packages would take it themselves.
#
# Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing).

set -uo pipefail
exec </dev/null
export LC_ALL=C

if [ $# -ne 3 ]; then
    echo "usage: $0 SOURCE_DIR WORK_DIR CMAKE" >&2
    exit 64
fi
source_dir=$1 work=$2 cmake=$3

source "$(dirname "${BASH_SOURCE[0]}")/steps.sh"
need git git
need ninja ninja-build
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
need file file
need readelf binutils
need objcopy binutils
need gdb gdb
need sha256sum coreutils
skip_if_missing

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null)}
[[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] || fail "no SOURCE_DATE_EPOCH given and no git history in $source_dir"
echo "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"

rm -rf "$work"
mkdir -p "$work" || fail "cannot create $work"
trap 'rm -rf -- "$work/first" "$work/second"' EXIT

# build FOLDER UMASK LOCALE TZ JOBS: a copy of the source in FOLDER/src, built and packaged there.
build() {
    local folder=$1
    mkdir -p "$folder/src"
    git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
        (cd "$source_dir" && tar --no-recursion --null --files-from=- -cf -) |
        tar -xf - -C "$folder/src" || fail "could not copy the source into $folder"
    (
        umask "$2"
        export LC_ALL=$3 LANG=$3 TZ=$4
        cd "$folder/src" &&
            "$cmake" --preset release >"$folder/configure.log" 2>&1 &&
            "$cmake" --build --preset release --parallel "$5" --verbose >"$folder/build.log" 2>&1 &&
            "$cmake" --build --preset release --target deb >"$folder/package.log" 2>&1
    ) || {
        tail -n 30 "$folder"/*.log
        fail "the release build in $folder failed"
    }
}

locale=C.UTF-8
locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8' && locale=de_DE.UTF-8
first=$work/first
second=$work/second/a/longer/path
step "build 1: $first, umask 022, C.UTF-8, UTC, 4 jobs"
build "$first" 022 C.UTF-8 UTC 4
step "build 2: $second, umask 077, $locale, Pacific/Kiritimati, 3 jobs"
build "$second" 077 "$locale" Pacific/Kiritimati 3

step "the two builds compared"
packages=$first/src/build-release/packages
mapfile -t names < <(cd "$packages" && ls -- *.deb *.ddeb 2>/dev/null)
[ ${#names[@]} -eq 2 ] || fail "expected a package and its -dbgsym package, found: ${names[*]}"
[ "$(cd "$second/src/build-release/packages" && ls -- *.deb *.ddeb)" = "$(printf '%s\n' "${names[@]}")" ] ||
    fail "the second build made other packages: $(ls "$second/src/build-release/packages")"
different=()
for file in build-release/canterly "${names[@]/#/build-release/packages/}"; do
    cmp -s "$first/src/$file" "$second/src/$file" || different+=("$file")
done
if [ ${#different[@]} -gt 0 ]; then
    for file in "${different[@]}"; do
        echo "differs: $file"
        if command -v diffoscope >/dev/null; then
            timeout 120 diffoscope --text - "$first/src/$file" "$second/src/$file" | head -n 80
        fi
    done
    fail "the two builds differ"
fi
echo "the program and both packages are identical:"
(cd "$packages" && sha256sum -- "${names[@]}")

step "the debug symbols apart"
deb=$(ls "$packages"/*.deb) dbgsym=$(ls "$packages"/*-dbgsym_*.ddeb) ||
    fail "unexpected package names: ${names[*]}"
root=$work/root
dpkg-deb -x "$deb" "$root" && dpkg-deb -x "$dbgsym" "$root" || fail "dpkg-deb -x failed"
program=$root/usr/games/canterly
[[ $(file -b "$program") == *", stripped" ]] || fail "the packaged program is $(file -b "$program")"
! readelf -SW "$program" | grep -q ' \.debug_' || fail "the packaged program has debug sections"
build_id=$(readelf -nW "$program" | sed -n 's/.*Build ID: *\([0-9a-f]*\)$/\1/p')
[ -n "$build_id" ] || fail "the packaged program has no build id"
symbols=$root/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
[ -f "$symbols" ] || fail "the -dbgsym package has no $(basename "$symbols") for build id $build_id"
readelf -SW "$symbols" 2>/dev/null | grep -q ' \.debug_info ' || fail "$(basename "$symbols") has no .debug_info"
# backtrace DEBUG_DIR: gdb's backtrace at a function of ours while the program answers --version.
backtrace() {
    timeout 60 gdb -nx -batch -iex "set debug-file-directory $1" \
        -ex 'break canterly::CommandLine::answer' -ex run -ex bt \
        --args "$program" --version 2>&1
}
trace=$(backtrace "$root/usr/lib/debug")
echo "$trace" | grep '^#'
grep -q '^#0 .*canterly::CommandLine::answer .* at \./game/application\.cpp:[0-9]' <<<"$trace" &&
    grep -q '^#1 .* main (.* at \./game/main\.cpp:[0-9]' <<<"$trace" || {
    echo "$trace"
    fail "gdb read no backtrace with source lines from the -dbgsym package"
}
! backtrace "$work/no-symbols" | grep -q '^#0 ' ||
    fail "gdb reads the program's functions without the -dbgsym package: it is not stripped"
echo "gdb reads the backtrace from the -dbgsym package, and none without it"

step "lintian --pedantic"
if command -v lintian >/dev/null; then
    tags=$(lintian --pedantic --display-info --display-experimental --tag-display-limit 0 \
        "$deb" "$dbgsym" 2>&1 | grep -v '^running with root privileges is not recommended!$')
    [ -z "$tags" ] || { echo "$tags"; fail "lintian has tags for the packages"; }
    echo "lintian: no tags"
else
    echo "note: lintian is not installed (Debian package lintian); not run"
fi

step "blhc"
if command -v blhc >/dev/null; then
    # blhc reads the compiler lines that follow dpkg-buildpackage's line for the architecture.
    log=$work/blhc.log
    { echo "dpkg-buildpackage: info: host architecture $(dpkg --print-architecture)"
      cat "$first/build.log"; } >"$log"
    report=$(blhc --all "$log" 2>&1)
    status=$?
    [ "$status" -eq 0 ] || { echo "$report" | head -n 20; fail "blhc reports the build flags (status $status)"; }
    echo "blhc: nothing to report${report:+: $report}"
else
    echo "note: blhc is not installed (Debian package blhc); not run"
fi
echo "passed"
