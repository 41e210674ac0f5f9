# What the package tests' scripts share, sourced by each: how they fail, skip and name a step,
# and how they check for the tools they need.

fail() {
    echo "FAILED: $*"
    exit 1
}
skip() {
    echo "skipped: $*"
    exit 77
}
step() { echo "--- $*"; }

# need COMMAND PACKAGE: notes COMMAND, from the Debian package PACKAGE, as missing unless it runs.
missing=()
need() { command -v "$1" >/dev/null 2>&1 || missing+=("$1 (Debian package $2)"); }
# skip_if_missing [WHAT FOR]: skips, naming every tool noted as missing.
skip_if_missing() {
    [ ${#missing[@]} -eq 0 ] || skip "needs $(printf '%s, ' "${missing[@]}" | sed 's/, $//')${1:+ $1}"
}
