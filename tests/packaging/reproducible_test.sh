#!/usr/bin/env bash
# Builds the release packages three times, from three checkouts of one source, as three packagers
# would, and checks that they are the same:
#   1. makes the checkouts: the source (the files git knows, as they are in the working tree)
#      committed in a repository of its own, with the files' times as they are here; a clone of
#      that, made later, with every file's time set years back; and a `git archive` tarball of
#      it, without its history, unpacked. Their folders have different names and depths;
#   2. in each, configures the "release" preset, builds it with the compiler lines shown and
#      makes the packages with the "deb" target; the three builds run at once, each with its
#      own umask, locale, time zone and number of jobs;
#   3. compares the three programs and the three sets of packages byte for byte (diffoscope
#      shows where they differ), prints the packages' SHA-256 checksums and checks that every
#      time in the packages is the date of the changelog's newest entry;
#   4. checks the first build's packages: the program is stripped and has no RUNPATH or RPATH,
#      its symbols are in the -dbgsym package under its build id, and gdb reads a backtrace of
#      the packaged program from them (and none without them); lintian --pedantic finds no tag
#      in either package and blhc finds nothing in the build log; `cmake --install` of the
#      build puts a program without debug sections in bin/.
#
# Usage: reproducible_test.sh SOURCE_DIR WORK_DIR CMAKE
# SOURCE_DATE_EPOCH, when set, is passed on to every build and is the time the packages must
# carry; otherwise the builds take their own default, the changelog's date.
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
need dpkg-parsechangelog dpkg-dev
need file file
need readelf binutils
need objcopy binutils
need gdb gdb
need sha256sum coreutils
need python3 python3
skip_if_missing

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    [[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] || fail "SOURCE_DATE_EPOCH is '$SOURCE_DATE_EPOCH', not a number of seconds"
    expected_time=$SOURCE_DATE_EPOCH
    echo "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH, given"
else
    unset SOURCE_DATE_EPOCH
    expected_time=$(dpkg-parsechangelog -l "$source_dir/resources/changelog" -STimestamp) ||
        fail "dpkg-parsechangelog cannot read resources/changelog"
    echo "no SOURCE_DATE_EPOCH given: the packages' times must be the changelog's, $expected_time"
fi

rm -rf "$work"
mkdir -p "$work" || fail "cannot create $work"
trap 'rm -rf -- "$work/clone" "$work/later" "$work/tarball"' EXIT

# --- 1. three checkouts -----------------------------------------------------------------------

step "the checkouts"
clone=$work/clone/canterly
later=$work/later/a/longer/path/canterly
tarball=$work/tarball/canterly-unpacked
mkdir -p "$(dirname "$later")" "$tarball"
copy_source "$source_dir" "$clone" || fail "could not copy the source into $clone"
# A commit made now, whose time is none of the source's dates.
(
    cd "$clone" &&
        git init -q &&
        git add -A &&
        git -c user.name=Packager -c user.email=packager@example.org -c commit.gpgsign=false \
            commit -q -m "The source as it stands"
) || fail "could not commit the source in $clone"
git clone -q --no-hardlinks "$clone" "$later" || fail "could not clone $clone"
find "$later" -exec touch -h -d @1000000000 {} + || fail "could not set the times of $later"
git -C "$clone" archive --format=tar --prefix=canterly-1.00/ HEAD |
    tar -xf - -C "$tarball" --strip-components=1 || fail "could not unpack a git archive of $clone"
[ ! -e "$tarball/.git" ] || fail "the tarball has a .git"
echo "clone:   $clone (commit $(git -C "$clone" log -1 --format='%h, %cd'))"
echo "later:   $later (a later clone, every file dated $(date -u -d @1000000000))"
echo "tarball: $tarball (git archive, no history)"

# --- 2. three builds at once ------------------------------------------------------------------

# build TREE UMASK LOCALE TZ JOBS: the release build and packages of TREE, its logs beside TREE.
build() {
    local tree=$1 logs
    logs=$(dirname "$1")
    (
        umask "$2"
        export LC_ALL=$3 LANG=$3 TZ=$4
        cd "$tree" &&
            "$cmake" --preset release >"$logs/configure.log" 2>&1 &&
            "$cmake" --build --preset release --parallel "$5" --verbose >"$logs/build.log" 2>&1 &&
            "$cmake" --build --preset release --target deb >"$logs/package.log" 2>&1
    ) || {
        tail -n 30 "$logs"/*.log
        echo "the release build of $tree failed"
        return 1
    }
}

locale=C.UTF-8
locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8' && locale=de_DE.UTF-8
step "build 1: the clone, umask 022, C.UTF-8, UTC, 2 jobs"
step "build 2: the later clone, umask 077, $locale, Pacific/Kiritimati, 1 job"
step "build 3: the tarball, umask 002, C.UTF-8, America/St_Johns, 1 job"
build "$clone" 022 C.UTF-8 UTC 2 &
clone_build=$!
build "$later" 077 "$locale" Pacific/Kiritimati 1 &
later_build=$!
build "$tarball" 002 C.UTF-8 America/St_Johns 1 &
tarball_build=$!
failed=0
for job in "$clone_build" "$later_build" "$tarball_build"; do
    wait "$job" || failed=1
done
[ "$failed" -eq 0 ] || fail "a release build failed"

# --- 3. the builds compared -------------------------------------------------------------------

step "the three builds compared"
packages=$clone/build-release/packages
mapfile -t names < <(cd "$packages" && ls -- *.deb *.ddeb 2>/dev/null)
[ ${#names[@]} -eq 2 ] || fail "expected a package and its -dbgsym package, found: ${names[*]}"
different=()
for tree in "$later" "$tarball"; do
    [ "$(cd "$tree/build-release/packages" && ls -- *.deb *.ddeb)" = "$(printf '%s\n' "${names[@]}")" ] ||
        fail "$tree made other packages: $(ls "$tree/build-release/packages")"
    for file in build-release/canterly "${names[@]/#/build-release/packages/}"; do
        cmp -s "$clone/$file" "$tree/$file" || different+=("$tree/$file")
    done
done
if [ ${#different[@]} -gt 0 ]; then
    for file in "${different[@]}"; do
        tree=${file%/build-release/*}
        echo "differs from the clone's: $file"
        cmp "$clone/${file#"$tree"/}" "$file"
        if command -v diffoscope >/dev/null; then
            timeout 120 diffoscope --text - "$clone/${file#"$tree"/}" "$file" | head -n 80
        fi
    done
    fail "the builds differ"
fi
echo "the program and both packages are identical in the three builds:"
(cd "$packages" && sha256sum -- ../canterly "${names[@]}")

step "the times in the packages"
for name in "${names[@]}"; do
    for part in --ctrl-tarfile --fsys-tarfile; do
        dpkg-deb "$part" "$packages/$name" | python3 -c '
import sys, tarfile
expected = int(sys.argv[1])
times = {member.name: member.mtime for member in tarfile.open(fileobj=sys.stdin.buffer, mode="r|")}
wrong = {name: time for name, time in times.items() if time != expected}
for name, time in sorted(wrong.items()):
    print(f"  {name}: {time}")
sys.exit(1 if wrong or not times else 0)' "$expected_time" ||
            fail "$name $part: the members above are not dated $expected_time"
    done
done
echo "every member of both packages is dated $expected_time ($(date -u -d "@$expected_time"))"

step "the debug symbols apart"
deb=$(ls "$packages"/*.deb) dbgsym=$(ls "$packages"/*-dbgsym_*.ddeb) ||
    fail "unexpected package names: ${names[*]}"
root=$work/root
dpkg-deb -x "$deb" "$root" && dpkg-deb -x "$dbgsym" "$root" || fail "dpkg-deb -x failed"
program=$root/usr/games/canterly
[[ $(file -b "$program") == *", stripped" ]] || fail "the packaged program is $(file -b "$program")"
! readelf -dW "$program" | grep -E '\((RUNPATH|RPATH)\)' || fail "the packaged program has the search path above"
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
grep -q '^#0 .*canterly::CommandLine::answer .* at \./windows/application\.cpp:[0-9]' <<<"$trace" &&
    grep -q '^#1 .*canterly::playGame .* at \./windows/playgame\.cpp:[0-9]' <<<"$trace" &&
    grep -q '^#2 .* main (.* at \./windows/main\.cpp:[0-9]' <<<"$trace" || {
    echo "$trace"
    fail "gdb read no backtrace with source lines from the -dbgsym package"
}
! backtrace "$work/no-symbols" | grep -q '^#0 ' ||
    fail "gdb reads the program's functions without the -dbgsym package: it is not stripped"
echo "gdb reads the backtrace from the -dbgsym package, and none without it"

step "cmake --install of the release build"
# The debug information is for the -dbgsym package only: KWin hashes a Wayland client's whole
# file before it answers it (README, Workarounds).
installed=$work/installed
"$cmake" --install "$clone/build-release" --prefix "$installed" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install failed"; }
! readelf -SW "$installed/bin/canterly" | grep -q ' \.debug_' ||
    fail "the program that cmake --install puts in bin/ has debug sections"
readelf -SW "$clone/build-release/canterly" | grep -q ' \.debug_info ' ||
    fail "the release build's own program has no .debug_info for the -dbgsym package"
echo "bin/canterly has no debug sections; the build tree's program keeps them"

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
      cat "$(dirname "$clone")/build.log"; } >"$log"
    report=$(blhc --all "$log" 2>&1)
    status=$?
    [ "$status" -eq 0 ] || { echo "$report" | head -n 20; fail "blhc reports the build flags (status $status)"; }
    echo "blhc: nothing to report${report:+: $report}"
else
    echo "note: blhc is not installed (Debian package blhc); not run"
fi
echo "passed"
