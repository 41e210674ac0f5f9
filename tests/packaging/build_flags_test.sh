#!/usr/bin/env bash
# Builds the program as a Debian package's build does, with the "package" preset (build type
# None) and the flags of dpkg-buildflags in CXXFLAGS and LDFLAGS (CPPFLAGS added to CXXFLAGS, as
# debhelper does, CMake reading no CPPFLAGS), and checks that they are taken as given:
#   1. every compiler line holds the distribution's flags as one run, and nothing after them sets
#      the optimisation, the debug information, the stack protector, stack clash or control-flow
#      protection or _FORTIFY_SOURCE again; the project's own hardening (the stack protector and
#      stack clash protection, control-flow protection on x86) comes before them; the program's
#      link line holds LDFLAGS the same way;
#   2. the program is hardened all the same (PIE, RELRO with -z now, the stack protector) and blhc
#      finds nothing in the build log;
#   3. `cmake --install` gives a program with no RUNPATH or RPATH.
#
# Usage: build_flags_test.sh SOURCE_DIR WORK_DIR CMAKE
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
need dpkg-buildflags dpkg-dev
need readelf binutils
need file file
need python3 python3
skip_if_missing

rm -rf "$work"
tree=$work/canterly-1.00
copy_source "$source_dir" "$tree" || fail "could not copy the source into $tree"
trap 'rm -rf -- "$tree"' EXIT
cd "$tree" || fail "cannot enter $tree"

# dpkg-buildflags maps the folder it runs in out of the debug information, as in a package build.
cppflags=$(dpkg-buildflags --get CPPFLAGS) cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS="$cxxflags $cppflags" LDFLAGS=$ldflags
echo "CXXFLAGS=$CXXFLAGS"
echo "LDFLAGS=$LDFLAGS"

step "the package preset, built"
"$cmake" --preset package >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configuring failed"; }
"$cmake" --build --preset package --parallel 2 --verbose >"$work/build.log" 2>&1 ||
    { tail -n 30 "$work/build.log"; fail "the build failed"; }
build=$tree/build-package

step "the compiler and linker lines"
python3 - "$build/compile_commands.json" "$work/build.log" "$CXXFLAGS" "$LDFLAGS" "$(dpkg --print-architecture)" <<'PYTHON' ||
import json, re, shlex, sys

commands_file, log_file, cxxflags, ldflags, arch = sys.argv[1:]
# Options that would change what a distribution's flag asked for, were they to come after it.
overriding = re.compile(r"^(-O.*|-g.*|-f(no-)?stack-protector.*|-f(no-)?stack-clash-protection"
                        r"|-f(no-)?cf-protection.*|-[UD]_FORTIFY_SOURCE.*|-fno-PIE|-fno-pie"
                        r"|-no-pie|-Wno-format.*|-Wno-error.*|-Wl,-z,(lazy|norelro).*)$")
# The project's own hardening, which a distribution's flags may then change.
own = ["-fstack-protector-strong", "-fstack-clash-protection"]
own += ["-fcf-protection"] if arch in ("amd64", "i386") else []

def check(line, flags, what, first=()):
    words, given = shlex.split(line), shlex.split(flags)
    starts = [i for i in range(len(words)) if words[i:i + len(given)] == given]
    if not starts:
        return f"{what}: the flags are not there as given:\n  {line}"
    later = [word for word in words[starts[-1] + len(given):] if overriding.match(word)]
    if later:
        return f"{what}: {' '.join(later)} after the flags:\n  {line}"
    missing = [flag for flag in first if flag not in words[:starts[-1]]]
    if missing:
        return f"{what}: the project's {' '.join(missing)} not before the flags:\n  {line}"
    return None

problems = []
entries = json.load(open(commands_file))
for entry in entries:
    problems.append(check(entry["command"], cxxflags, entry["file"], own))
links = [line for line in open(log_file) if re.search(r"\s-o\s+canterly(\s|$)", line)]
if len(links) != 1:
    problems.append(f"expected one link line of canterly in the build log, found {len(links)}")
else:
    problems.append(check(links[0], ldflags, "the link of canterly"))
problems = [problem for problem in problems if problem]
for problem in problems:
    print(problem)
print(f"{len(entries)} compiler lines and the link line hold the flags as given"
      if not problems else "FAILED")
sys.exit(1 if problems else 0)
PYTHON
    fail "the distribution's flags are not taken as given"
grep -m1 ' -c .*windows/main\.cpp' "$work/build.log"

step "the program's hardening"
program=$build/canterly
[[ $(file -b "$program") == "ELF "*" pie executable, "* ]] || fail "the program is $(file -b "$program")"
# Read whole first: grep -q would end the pipe early, and pipefail take readelf's SIGPIPE for a failure.
segments=$(readelf -lW "$program") dynamic=$(readelf -dW "$program") symbols=$(readelf --dyn-syms -W "$program")
grep -q GNU_RELRO <<<"$segments" || fail "no read-only relocations (RELRO)"
grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || fail "symbols are not bound at start"
grep -q ' __stack_chk_fail@' <<<"$symbols" || fail "no stack protector"
echo "PIE, RELRO with -z now, stack protector"
if command -v blhc >/dev/null; then
    # blhc reads the compiler lines that follow dpkg-buildpackage's line for the architecture.
    { echo "dpkg-buildpackage: info: host architecture $(dpkg --print-architecture)"
      cat "$work/build.log"; } >"$work/blhc.log"
    report=$(blhc --all "$work/blhc.log" 2>&1) || { echo "$report" | head -n 20; fail "blhc reports the build flags"; }
    echo "blhc: nothing to report${report:+: $report}"
else
    echo "note: blhc is not installed (Debian package blhc); not run"
fi

step "cmake --install"
DESTDIR=$work/root "$cmake" --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install failed"; }
installed=$work/root/usr/bin/canterly
[ -x "$installed" ] || fail "cmake --install put no usr/bin/canterly"
! readelf -dW "$installed" | grep -E '\((RUNPATH|RPATH)\)' ||
    fail "the installed program has the library search path above"
echo "usr/bin/canterly has no RUNPATH or RPATH"
echo "passed"
