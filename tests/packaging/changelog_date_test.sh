#!/usr/bin/env bash
# The build's default time, the date of the changelog's newest entry, is the one Debian's tooling
# reads: for a table of trailer lines (leap days, offsets either side of UTC, one-digit days),
# cmake/CanterlySourceDate.cmake gives the seconds that `dpkg-parsechangelog -STimestamp` gives.
#
# Usage: changelog_date_test.sh CMAKE MODULE WORK_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing).

set -uo pipefail
exec </dev/null
export LC_ALL=C

if [ $# -ne 3 ]; then
    echo "usage: $0 CMAKE MODULE WORK_DIR" >&2
    exit 64
fi
cmake=$1 module=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/steps.sh"
need dpkg-parsechangelog dpkg-dev
skip_if_missing

rm -rf "$work"
mkdir -p "$work/resources" || fail "cannot create $work"
failed=0
while IFS= read -r date; do
    printf 'canterly (1.00) unstable; urgency=medium\n\n  * A release.\n\n -- A Packager <packager@example.org>  %s\n' \
        "$date" >"$work/resources/changelog"
    expected=$(dpkg-parsechangelog -l "$work/resources/changelog" -STimestamp) ||
        fail "dpkg-parsechangelog does not read '$date'"
    output=$(env -u SOURCE_DATE_EPOCH "$cmake" -DPROJECT_SOURCE_DIR="$work" -P "$module" 2>&1)
    found=$(sed -n 's/^-- Times stored by the build: \([0-9]*\) .*/\1/p' <<<"$output")
    if [ "$found" = "$expected" ]; then
        echo "ok: $date: $found"
    else
        echo "$output"
        echo "wrong: $date: CMake takes '$found', dpkg-parsechangelog $expected"
        failed=1
    fi
done <<'EOF_DATES'
Tue, 22 Dec 2026 12:00:00 +0000
Thu, 29 Feb 2024 23:59:59 +0100
Sat,  1 Mar 2025 00:30:00 -0530
Mon, 01 Jan 2001 00:00:00 +1400
Thu, 01 Jan 1970 00:00:00 +0000
Wed, 31 Dec 2036 23:59:59 -1200
Tue, 29 Feb 2000 12:00:00 +0000
EOF_DATES
[ "$failed" -eq 0 ] || fail "CMake reads the changelog's dates otherwise than dpkg-parsechangelog"
echo "passed"
