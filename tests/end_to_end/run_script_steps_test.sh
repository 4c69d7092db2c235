#!/usr/bin/env bash
# scripts/run.sh where it has to set up and build: it shows one line per step, keeps what the
# tools print in build/run.log, and a failed step names that log and ends the script with 1.
# Stand-ins take the place of the set-up, the configuration and cmake, printing as apt and a
# compiler do.
#   run_script_steps_test.sh <run.sh>
set -uo pipefail
fail() { echo "FAILED: $*" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# <case> <exit code of the set-up>: a copy of run.sh beside the stand-ins, run; its output.
run_case() {
  local root="$tmp/$1"
  mkdir -p "$root/scripts" "$root/bin"
  cp "$run_script" "$root/scripts/run.sh"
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
  cat >"$root/bin/cmake" <<'EOF'
#!/bin/sh
echo "[1/900] Building CXX object platform/stream.cpp.o"
echo "stream.cpp:1:1: error: the stand-in build fails"
exit 2
EOF
  chmod +x "$root/bin/cmake"
  (unset VELMORAN_COMMAND VELMORAN_TESTSERVER; PATH="$root/bin:$PATH" bash "$root/scripts/run.sh" 2>&1)
}
run_script="$1"

# The build fails: every step has its line, then the failure names the log.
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
run: building velmoran.command and the test server (build/test; the first build takes minutes) failed; the whole output is in $log, its end:"
[ "$(printf '%s\n' "$output" | head -n 6)" = "$expected" ] || fail "the steps' lines differ from:
$expected"
for noise in "W: Download is performed" "Selecting previously" "-- The CXX compiler" "error: the stand-in build fails"; do
  grep -qF -- "$noise" "$log" || fail "the log lacks \"$noise\""
done
printf '%s\n' "$output" | tail -n +7 | grep -qF "error: the stand-in build fails" || fail "the log's end is not shown"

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
echo "run.sh steps: passed"
