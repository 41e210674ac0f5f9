#!/usr/bin/env bash
# Runs Debian's appstream-generator, which makes a distribution's software-centre data from its
# packages, over a local repository that holds the package made from this build tree, and checks
# what it makes: no error and no warning in its log, no hint but the screenshot it cannot download
# (the project's host is not reachable from here), and the icon in the sizes it extracts, the
# high-resolution sets (@2) included, each at its size in pixels.
#
# Usage: appstream_test.sh BUILD_DIR WORK_DIR CPACK APP_ID
# Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing).

set -uo pipefail
exec </dev/null
export LC_ALL=C

if [ $# -ne 4 ]; then
    echo "usage: $0 BUILD_DIR WORK_DIR CPACK APP_ID" >&2
    exit 64
fi
build=$1 work=$2 cpack=$3 app_id=$4

source "$(dirname "${BASH_SOURCE[0]}")/steps.sh"
need appstream-generator appstream-generator
need dpkg-scanpackages dpkg-dev
need dpkg-shlibdeps dpkg-dev
need file file
need python3 python3
skip_if_missing

rm -rf "$work"
mkdir -p "$work" || fail "cannot create $work"
arch=$(dpkg --print-architecture)

step "the package, in a local repository"
(umask 022 && timeout 300 "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/packages") \
    >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
repo=$work/repo
lists=$repo/dists/local/main/binary-$arch
mkdir -p "$repo/pool/main" "$lists"
cp "$work"/packages/*.deb "$repo/pool/main/" || fail "cpack made no .deb"
(cd "$repo" && dpkg-scanpackages --multiversion pool /dev/null 2>/dev/null) >"$lists/Packages" &&
    gzip -9n <"$lists/Packages" >"$lists/Packages.gz" || fail "dpkg-scanpackages failed"
printf 'Origin: Canterly\nSuite: local\nCodename: local\nArchitectures: %s\nComponents: main\n' \
    "$arch" >"$repo/dists/local/InRelease"
cat "$lists/Packages"

step "appstream-generator run local"
workspace=$work/workspace
mkdir -p "$workspace"
# Videos need ffprobe and PNG optimising needs optipng, which the generator reports as errors
# where they are missing; the metadata has no video, and the icons are small already.
cat >"$workspace/asgen-config.json" <<EOF
{
  "ProjectName": "Canterly",
  "ArchiveRoot": "$repo",
  "MediaBaseUrl": "https://canterly.example.org/appstream/media",
  "Backend": "debian",
  "Features": { "screenshotVideos": false, "optimizePNGSize": false, "metadataTimestamps": false },
  "Suites": { "local": { "sections": ["main"], "architectures": ["$arch"] } }
}
EOF
timeout 300 appstream-generator run local -w "$workspace" >"$work/asgen.log" 2>&1
status=$?
cat "$work/asgen.log"
[ "$status" -eq 0 ] || fail "appstream-generator ended with status $status"
! grep -E ' - (ERROR|WARNING|CRITICAL): ' "$work/asgen.log" ||
    fail "appstream-generator logs the errors or warnings above"

step "its hints"
hints=$workspace/export/hints/local/main/Hints-$arch.json.gz
[ -f "$hints" ] || fail "appstream-generator wrote no $(basename "$hints")"
zcat "$hints"
echo
# Only the screenshot download may fail: its address is on the project's host.
python3 - "$hints" "$app_id" <<'EOF' || fail "appstream-generator has hints other than the screenshot download"
import gzip, json, sys
path, app_id = sys.argv[1:]
allowed = {"screenshot-download-error"}
found = [(component, hint["tag"])
         for package in json.load(gzip.open(path))
         for component, hints in package["hints"].items()
         for hint in hints]
others = [entry for entry in found if entry[0] != app_id or entry[1] not in allowed]
for component, tag in others:
    print(f"hint {tag} for {component}")
sys.exit(1 if others else 0)
EOF

step "the icons it extracted"
data=$workspace/export/data/local/main
components=$data/Components-$arch.yml.gz
zcat "$components" | sed -n '/^Icon:/,/^[A-Z]/p'
icon=canterly_$app_id.png
# appstream-generator 0.9 fills no 128x128@2 set, though the package has that icon; a software
# centre scales the 256 pixel icon of the remote 128x128 address, or the scalable one, instead.
for set in 48x48:48 64x64:64 128x128:128 48x48@2:96 64x64@2:128; do
    name=${set%:*} pixels=${set#*:}
    mkdir -p "$work/icons/$name"
    tar -xzf "$data/icons-$name.tar.gz" -C "$work/icons/$name" ||
        fail "no icon set $name"
    [ -f "$work/icons/$name/$icon" ] || fail "the icon set $name holds no $icon"
    file -b "$work/icons/$name/$icon" | grep -q "^PNG image data, $pixels x $pixels," ||
        fail "the $name icon is $(file -b "$work/icons/$name/$icon"), not $pixels x $pixels"
    echo "$name: $icon, $pixels x $pixels pixels"
done
for scale in 48:2 64:2; do
    zcat "$components" | python3 -c '
import sys
size, scale = sys.argv[1:]
text = sys.stdin.read()
sys.exit(0 if f"width: {size}\n    height: {size}\n    scale: {scale}" in text else 1)' "${scale%:*}" "${scale#*:}" ||
        fail "the component lists no cached ${scale%:*}x${scale%:*} icon at scale ${scale#*:}"
done
echo "passed"
