#!/usr/bin/env bash
# scripts/run.sh where it has to set up and build: it shows one line per step, keeps what the
# tools print in build/run.log, and a failed step names that log and ends the script with 1.
# The build shows the steps done of all: on a terminal in one line that updates, otherwise in
# a line every period. Stand-ins take the place of the set-up, the configuration and cmake,
# printing as apt, a compiler and ninja do.
#   run_script_steps_test.sh <run.sh>
set -uo pipefail
fail() { echo "FAILED: $*" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# The stand-in build of the first cases: it fails.
failing_build='echo "[1/900] Building CXX object platform/stream.cpp.o"
echo "stream.cpp:1:1: error: the stand-in build fails"
exit 2'

# <case> <exit code of the set-up> [<the stand-in build's commands> [tty]]: a copy of run.sh
# beside the stand-ins, run (on a terminal of its own with "tty"); its output.
run_case() {
  local root="$tmp/$1"
  mkdir -p "$root/scripts" "$root/bin"
  cp "$run_script" "$root/scripts/run.sh"
  cp "$(dirname "$run_script")/steps.sh" "$root/scripts/steps.sh"
  cat >"$root/scripts/setup.sh" <<EOF
echo "W: Download is performed unsandboxed as root as file 'x.deb' couldn't be accessed by user '_apt'."
echo "setup: installing cmake"
echo "Selecting previously unselected package cmake."
[ "$2" = 0 ] || { echo "E: Unable to locate package cmake"; exit "$2"; }
echo "setup: ready"
EOF
  cat >"$root/scripts/configure_test.sh" <<'EOF'
echo "-- The CXX compiler identification is GNU 12.2.0"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mkdir -p "$root/build/test" && touch "$root/build/test/CMakeCache.txt"
EOF
  printf '#!/bin/sh\n%s\n' "${3:-$failing_build}" >"$root/bin/cmake"
  chmod +x "$root/bin/cmake"
  if [ "${4:-}" = tty ]; then
    (unset VELMORAN_COMMAND VELMORAN_TESTSERVER; PATH="$root/bin:$PATH" \
      script -qec "bash '$root/scripts/run.sh'" /dev/null </dev/null 2>&1)
  else
    (unset VELMORAN_COMMAND VELMORAN_TESTSERVER; PATH="$root/bin:$PATH" bash "$root/scripts/run.sh" 2>&1)
  fi
}
run_script="$1"

# The build fails: every step has its line, the build's count where it stopped, then the
# failure names the log.
output="$(run_case build 0)"
code=$?
printf '%s\n' "$output"
[ "$code" = 1 ] || fail "run.sh exited with $code after a failed build"
log="$tmp/build/build/run.log"
expected="run: setting up (scripts/setup.sh; the details go to $log)
setup: installing cmake
setup: ready
run: configuring the test build (build/test)
run: building velmoran.command and the test server (build/test; the first build takes minutes)
run: 1 of 900 steps done
run: building velmoran.command and the test server (build/test; the first build takes minutes) failed; the whole output is in $log, its end:"
[ "$(printf '%s\n' "$output" | head -n 7)" = "$expected" ] || fail "the steps' lines differ from:
$expected"
for noise in "W: Download is performed" "Selecting previously" "-- The CXX compiler" "error: the stand-in build fails"; do
  grep -qF -- "$noise" "$log" || fail "the log lacks \"$noise\""
done
printf '%s\n' "$output" | tail -n +8 | grep -qF "error: the stand-in build fails" || fail "the log's end is not shown"

# The set-up fails: its lines so far, then the failure.
output="$(run_case setup 100)"
code=$?
printf '%s\n' "$output"
[ "$code" = 1 ] || fail "run.sh exited with $code after a failed set-up"
log="$tmp/setup/build/run.log"
expected="run: setting up (scripts/setup.sh; the details go to $log)
setup: installing cmake
run: setting up failed; the whole output is in $log, its end:"
[ "$(printf '%s\n' "$output" | head -n 3)" = "$expected" ] || fail "the set-up's lines differ from:
$expected"
grep -qF "E: Unable to locate package cmake" "$log" || fail "the log lacks apt's error"
# A build of three steps that takes over four seconds (the programs it would make are
# missing, so the script ends with 4 afterwards).
slow_build='for step in 1 2 3; do echo "[$step/3] Building CXX object step$step.cpp.o"; sleep 1.5; done'
export RUN_PROGRESS_SECONDS=1
output="$(run_case progress 0 "$slow_build")"
printf '%s\n' "$output"
printf '%s\n' "$output" | grep -qE '^run: [123] of 3 steps done$' || fail "no progress line in a second"
[ "$(printf '%s\n' "$output" | grep -E '^run: [0-9]+ of 3 steps done$' | tail -n 1)" = "run: 3 of 3 steps done" ] ||
  fail "the last progress line is not the final count"
case "$output" in *$'\r'*) fail "a progress line without a terminal returns the carriage" ;; esac
grep -qF "[3/3] Building CXX object step3.cpp.o" "$tmp/progress/build/run.log" || fail "the build's lines are not in the log"
printf '%s\n' "$output" | grep -qF "Building CXX" && fail "the build's lines are shown"

# On a terminal: one line that goes from step to step and ends with the last.
if command -v script >/dev/null; then
  output="$(run_case terminal 0 "$slow_build" tty)"
  printf '%s\n' "$output"
  line="$(printf '%s' "$output" | tr -d '\n' | grep -oE $'(\rrun: [0-9] of 3 steps done)+')" ||
    fail "no updating progress line on a terminal"
  case "$line" in $'\r'"run: 1 of 3 steps done"*$'\r'"run: 3 of 3 steps done") ;;
    *) fail "the line did not go from 1 to 3: $line" ;; esac
  printf '%s\n' "$output" | grep -qF "Building CXX" && fail "the build's lines are shown on the terminal"
else
  echo "no script(1): the terminal's case is left out"
fi
echo "run.sh steps: passed"
