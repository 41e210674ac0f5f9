#!/usr/bin/env bash
# Sets up a Debian 12 or 13 (or unstable) machine for Canterly, builds it, and then plays or tests it.
#   ./dev.sh play    install what is missing, build, start the game
#   ./dev.sh test    install what is missing, build, run every test
# The builds are CMake presets (CMakePresets.json): "dev" in build/ (or "ci", the same with
# warnings as errors, when CI=true), and for the test command also "fuzz" in build-fuzz/.
# CANTERLY_JOBS sets how many compilers and tests run at once (default: one per CPU).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

mode=${1:-}
case "$mode" in
    play | test) ;;
    *) echo "usage: $0 play|test" >&2; exit 2 ;;
esac

build_packages=(cmake g++ ninja-build pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
                qt6-qpa-plugins fonts-dejavu-core)
# clang, libclang-rt-dev and clang-format are the release's own Clang (14 on Debian 12, 19 on 13).
test_packages=(libgtest-dev locales xvfb xauth xdotool x11-utils imagemagick dbus dbus-x11 at-spi2-core
               python3-pyatspi desktop-file-utils appstream dpkg-dev file git clang libclang-rt-dev libxcb1-dev
               valgrind lintian clang-format weston qt6-wayland
               qt6-base-private-dev)
# A screen reader with a speech log, the desktops' compositors and window managers, and the
# distribution's checks of a package, each for the tests that use them (librsvg2-common: the SVG
# loader with which appstream-generator reads the icon, only recommended).
screen_reader_packages=(orca speech-dispatcher openbox)
desktop_packages=(mutter kwin-wayland sway grim xwayland xfwm4 xdg-desktop-portal xdg-desktop-portal-gtk libglib2.0-bin
                  x11-xserver-utils libwayland-dev plasma-wayland-protocols)
package_check_packages=(diffoscope-minimal appstream-generator librsvg2-common blhc gdb)

packages=("${build_packages[@]}")
[ "$mode" = test ] && packages+=("${test_packages[@]}" "${screen_reader_packages[@]}" "${desktop_packages[@]}"
                                  "${package_check_packages[@]}")

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The tests prove that numbers are read and written the same under a decimal-comma locale.
if [ "$mode" = test ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "de_DE.UTF-8 not generated; its tests are skipped"
fi

jobs=${CANTERLY_JOBS:-$(nproc)}
preset=dev
[ "${CI:-}" = true ] && preset=ci
testing=$([ "$mode" = test ] && echo ON || echo OFF)
cmake --preset "$preset" -DBUILD_TESTING="$testing"
cmake --build --preset "$preset" --parallel "$jobs"

if [ "$mode" = play ]; then
    exec build/canterly
fi
ctest --preset "$preset" --parallel "$jobs"

# The fuzz targets: a Clang build of the rules of its own; replays the seeds, then fuzzes.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "$jobs"
ctest --preset fuzz --parallel "$jobs"
