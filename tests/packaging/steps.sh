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

# copy_source SOURCE_DIR DEST: the files of SOURCE_DIR's working tree that git knows or would add
# (committed, added, or new and not ignored), as they are there, times included, copied into DEST.
copy_source() {
    mkdir -p "$2" || return
    git -C "$1" ls-files -z --cached --others --exclude-standard |
        (cd "$1" && tar --no-recursion --null --files-from=- -cf -) |
        tar -xf - -C "$2"
}
