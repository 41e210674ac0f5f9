#!/usr/bin/env bash
# Makes the Debian package the way a packager would and checks it:
#   1. runs `cpack -G DEB` on the build tree the suite runs in (built and tested already; the
#      package holds the program and its files, no test);
#   2. checks the package's fields and that it holds exactly the program, the desktop entry,
#      the AppStream metadata, the manual page, the icons, the changelog and the licence;
#      validates the files it holds, checks the program's hardening and runs lintian on it;
#   3. as root only: installs it with apt-get, asks the installed /usr/games/canterly for its
#      version, starts it on a private X server, ticks "Horse 1 will win" with the pointer, waits
#      for the race's result, clicks OK, checks the score, chooses File > Exit with the pointer
#      and expects exit status 0; then removes the package again.
#
# Usage: deb_test.sh SETTINGS
#   SETTINGS is the file of shell assignments that tests/packaging/CMakeLists.txt writes: the
#   source, build and work folders, cpack, and the package's name, version, application id and
#   maintainer as CMake has them.
#
# Exit status: 0 passed, 1 failed, 77 skipped (not root, so nothing was installed; or a tool is
# missing). Everything started here is ended here, and an installed package is removed, on every
# way out. A package called canterly that was installed before the test is left alone.

set -uo pipefail
exec </dev/null
export LC_ALL=C

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "usage: $0 SETTINGS" >&2
    exit 64
fi
settings=(source_dir build work cpack package program version app_id maintainer)
for setting in "${settings[@]}"; do printf -v "$setting" ''; done
# shellcheck source=/dev/null
. "$1"
for setting in "${settings[@]}"; do
    [ -n "${!setting}" ] || { echo "$1 does not set $setting" >&2; exit 64; }
done
installed_program=/usr/games/$program
# Marks a package that this test installed, so that a run that was killed before it could
# remove it again is cleaned up by the next run rather than taken for a player's installation.
marker=/var/tmp/canterly-package-test.installed
# One installation at a time on this machine, whichever build tree the test runs from.
machine_lock=/run/lock/canterly-package-test.lock
[ -d /run/lock ] || machine_lock=/tmp/canterly-package-test.lock

source "$(dirname "${BASH_SOURCE[0]}")/steps.sh"
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
need desktop-file-validate desktop-file-utils
need appstreamcli appstream
need file file
need readelf binutils
need flock util-linux
need timeout coreutils
skip_if_missing

mkdir -p "$work" || fail "cannot create $work"
out=$work/out
root=$work/root

# --- 1. the package ---------------------------------------------------------------------------

exec 8>"$work/.lock"
flock -w 900 8 || fail "another run of this test holds $work/.lock"

step "cpack -G DEB"
rm -rf "$out" "$root"
mkdir -p "$out"
timeout 300 "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" \
    >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
arch=$(dpkg --print-architecture)
deb=$out/${package}_${version}_${arch}.deb
[ -f "$deb" ] || { ls -l "$out"; fail "cpack made no $(basename "$deb")"; }
echo "made $(basename "$deb")"

# --- 2. what the package holds ----------------------------------------------------------------

step "dpkg-deb -c"
dpkg-deb -c "$deb" | tee "$work/contents.txt"
expected_files="./usr/games/$program
./usr/share/applications/$app_id.desktop
./usr/share/doc/$package/changelog.gz
./usr/share/doc/$package/copyright
./usr/share/icons/hicolor/128x128/apps/$app_id.png
./usr/share/icons/hicolor/128x128@2/apps/$app_id.png
./usr/share/icons/hicolor/16x16/apps/$app_id.png
./usr/share/icons/hicolor/256x256/apps/$app_id.png
./usr/share/icons/hicolor/32x32/apps/$app_id.png
./usr/share/icons/hicolor/48x48/apps/$app_id.png
./usr/share/icons/hicolor/48x48@2/apps/$app_id.png
./usr/share/icons/hicolor/64x64/apps/$app_id.png
./usr/share/icons/hicolor/64x64@2/apps/$app_id.png
./usr/share/icons/hicolor/scalable/apps/$app_id.svg
./usr/share/man/man6/$program.6.gz
./usr/share/metainfo/$app_id.metainfo.xml"
files=$(awk '$1 !~ /^d/ { print $6 }' "$work/contents.txt" | sort)
if [ "$files" != "$expected_files" ]; then
    diff <(echo "$expected_files") <(echo "$files")
    fail "the package does not hold exactly the expected files (above: - expected, + found)"
fi
grep -q "^-rwxr-xr-x root/root .* \./usr/games/$program\$" "$work/contents.txt" ||
    fail "usr/games/$program is not an executable owned by root"

step "dpkg-deb -I"
dpkg-deb -I "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$package" ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
[ "$(field Maintainer)" = "$maintainer" ] || fail "Maintainer is '$(field Maintainer)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
depends=$(field Depends)
# Debian 13 renamed the libraries whose interface has a time_t in it with "t64" at the end
# (libqt6core6t64): either name, as the release building the package has it.
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 qt6-qpa-plugins; do
    found=
    for name in "$library" "${library}t64"; do
        [[ ", $depends," == *", $name "* || ", $depends," == *", $name,"* ]] && found=$name
    done
    [ -n "$found" ] || fail "Depends lacks $library (or ${library}t64): '$depends'"
done
[ -n "$(field Description)" ] || fail "no Description"

step "the files in the package"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" ||
    fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --pedantic --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "appstreamcli rejects the metainfo file"
# The tree as a whole: the metainfo's launchable finds the desktop entry and its icon.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree rejects the tree"
for folder in 16x16:16 32x32:32 48x48:48 64x64:64 128x128:128 256x256:256 48x48@2:96 64x64@2:128 \
              128x128@2:256; do
    size=${folder#*:} folder=${folder%:*}
    icon=$root/usr/share/icons/hicolor/$folder/apps/$app_id.png
    file -b "$icon" | grep -q "^PNG image data, $size x $size," ||
        fail "the $folder icon is $(file -b "$icon")"
done
file -b "$root/usr/share/icons/hicolor/scalable/apps/$app_id.svg" | grep -qi svg ||
    fail "the scalable icon is no SVG"
cmp -s "$root/usr/share/doc/$package/copyright" "$source_dir/LICENSE" ||
    fail "usr/share/doc/$package/copyright is not the LICENSE file"
for page in "usr/share/man/man6/$program.6.gz" "usr/share/doc/$package/changelog.gz"; do
    file -b "$root/$page" | grep -q '^gzip compressed data, max compression' ||
        fail "$page is $(file -b "$root/$page")"
done
zcat "$root/usr/share/doc/$package/changelog.gz" | head -1 | grep -q "^$package ($version) " ||
    fail "the changelog's newest entry is not for $version"

step "the program's hardening"
binary=$root/usr/games/$program
description=$(file -b "$binary")
segments=$(readelf -lW "$binary") dynamic=$(readelf -dW "$binary")
symbols=$(readelf --dyn-syms -W "$binary") sections=$(readelf -SW "$binary")
[[ $description == "ELF "*" pie executable, "*", stripped" ]] ||
    fail "usr/games/$program is $description, not a stripped position-independent executable"
grep -q GNU_RELRO <<<"$segments" || fail "no read-only relocations (RELRO)"
grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" ||
    fail "symbols are not bound at start (-z now)"
grep -q ' __stack_chk_fail@' <<<"$symbols" || fail "no stack protector"
! grep -q ' \.comment ' <<<"$sections" || fail "the stripped program keeps its .comment section"
# Qt and the C++ library are where the system keeps them: a search path beside the program would
# have it look in /usr/games and /usr/lib first.
! grep -E '\((RUNPATH|RPATH)\)' <<<"$dynamic" || fail "the program has the library search path above"
# _FORTIFY_SOURCE shows in the program only where a checked call was made (__memcpy_chk and
# the like); lintian reports that case, and the build flags are checked in the build log.
grep -q -- '-D_FORTIFY_SOURCE=2' "$build/compile_commands.json" ||
    fail "the build does not define _FORTIFY_SOURCE=2"
echo "PIE, RELRO with -z now, stack protector, _FORTIFY_SOURCE=2; stripped, no RUNPATH or RPATH"

step "lintian --pedantic"
if command -v lintian >/dev/null; then
    # No error and no warning; the remaining information and pedantic tags are shown.
    lintian --pedantic --display-info --fail-on error,warning --tag-display-limit 0 "$deb" \
        >"$work/lintian.log" 2>&1
    lintian_status=$?
    cat "$work/lintian.log"
    [ "$lintian_status" -eq 0 ] || fail "lintian finds errors or warnings (status $lintian_status)"
    echo "lintian: no errors and no warnings"
else
    echo "note: lintian is not installed (Debian package lintian); not run"
fi

# --- 3. installed, started and ended ----------------------------------------------------------

[ "$(id -u)" -eq 0 ] || skip "needs root (the package was built and checked, but not installed)"
missing=()
need apt-get apt
need Xvfb xvfb
need xdotool xdotool
need xprop x11-utils
need dbus-daemon dbus
need /usr/libexec/at-spi-bus-launcher at-spi2-core
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || missing+=("pyatspi (Debian package python3-pyatspi)")
skip_if_missing "to install and run the package"

exec 9>"$machine_lock"
flock -w 600 9 || fail "another installation test holds $machine_lock"

installed() { dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; }
apt() {
    DEBIAN_FRONTEND=noninteractive timeout 300 apt-get -y -q -o DPkg::Lock::Timeout=120 "$@"
}

if installed; then
    if [ -e "$marker" ] && [ "$(dpkg-query -W -f='${Maintainer}' "$package")" = "$maintainer" ]; then
        step "removing the package an interrupted run left installed"
        apt remove "$package" || fail "could not remove the package left by an earlier run"
        rm -f "$marker"
    else
        skip "a package called $package is installed already; the test leaves it alone"
    fi
fi

cleanup() {
    local status=$?
    trap - EXIT INT TERM HUP
    if [ -e "$marker" ]; then
        echo "--- apt-get remove $package"
        apt remove "$package" || { echo "FAILED: could not remove $package"; status=1; }
        rm -f "$marker"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

step "apt-get install ./$(basename "$deb")"
before=$(dpkg-query -W -f='${Package}\n' | sort)
touch "$marker"
(cd "$out" && apt install --no-install-recommends "./$(basename "$deb")") ||
    fail "apt-get could not install the package"
installed || fail "dpkg does not list $package as installed"
added=$(comm -13 <(echo "$before") <(dpkg-query -W -f='${Package}\n' | sort) | grep -vx "$package")
[ -z "$added" ] || echo "note: apt-get also installed, as dependencies: $added"
[ -x "$installed_program" ] || fail "$installed_program is not there"
step "$installed_program --version and --help, with no display"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$installed_program" --version)" = "$program $version" ] ||
    fail "'$program --version' does not print '$program $version'"
env -u DISPLAY -u WAYLAND_DISPLAY "$installed_program" --help | grep -q "^Usage: $program " ||
    fail "'$program --help' prints no usage line"
for path in /usr/share/applications/$app_id.desktop /usr/share/metainfo/$app_id.metainfo.xml \
            /usr/share/icons/hicolor/48x48/apps/$app_id.png; do
    dpkg -S "$path" >/dev/null 2>&1 || fail "dpkg does not know $path as the package's"
done

step "play a race on $installed_program in a private session, by the pointer"
# tests/support/player.py finds the controls by their accessible names, clicks "Horse 1 will
# win", waits for the result, clicks OK, checks the score, chooses File > Exit and expects
# status 0; it ends everything it started. The lock files stay closed to it.
/usr/bin/python3 "$source_dir/tests/support/player.py" race --pointer --wm-class "$program" \
    "$installed_program" 8>&- 9>&- || fail "the installed program did not play a race to its end"

step "apt-get remove $package"
apt remove "$package" || fail "apt-get could not remove the package"
rm -f "$marker"
installed && fail "$package is still installed after apt-get remove"
[ ! -e "$installed_program" ] || fail "$installed_program is still there after apt-get remove"
echo "passed"
