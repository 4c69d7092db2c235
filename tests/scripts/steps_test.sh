#!/usr/bin/env bash
# The progress of a build step of scripts/steps.sh (scripts/run.sh and scripts/types.sh) with
# its output piped: a line a period, and the final count once at the end, also when the
# period is so long that no line came before (RUN_PROGRESS_SECONDS=3600).
#   steps_test.sh <steps.sh>
set -uo pipefail
steps="$1"
fail() { echo "FAILED: $*" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# A stand-in build that prints as ninja does.
build='printf "[1/3] Building a.cpp.o\n[2/3] Building b.cpp.o\n[3/3] Linking demo\n"'

# <period>: the output of a build step over the stand-in, piped.
run_step() {
  root="$tmp" steps_name=demo RUN_PROGRESS_SECONDS="$1" \
    bash -c 'source "$1" && build_step "building" sh -c "$2"' _ "$steps" "$build" 2>&1 | cat
}

# <period> <expected output>
check() {
  local output
  output="$(run_step "$1")"
  printf '%s\n' "$output"
  [ "$output" = "$2" ] || fail "with a period of $1 s the output is not:
$2"
}
check 3600 "demo: building
demo: 3 of 3 steps done"
# A line each time the count moves: the last line had the final count already.
check 0 "demo: building
demo: 1 of 3 steps done
demo: 2 of 3 steps done
demo: 3 of 3 steps done"
grep -qF "[3/3] Linking demo" "$tmp/build/demo.log" || fail "the build's lines are not in the log"
echo "steps.sh: passed"
