#!/usr/bin/env bash
# Set-up, build and every test: the one command for a fresh machine and for CI.
#  1. the sanitizer build under build/test (clang, ASan and UBSan, the fuzz targets too) and,
#     beside it at a lower priority (it fills the cores that the build's links leave idle), the
#     executables labelled "threads" and the program under build/tsan with ThreadSanitizer,
#     optimised (-O1): the program's build there checks that it links when optimised;
#  2. every test of the sanitizer build through CTest, the fuzz corpora replayed among them,
#     once both builds are done: a build beside the tests slows their waits more than it gains
#     (measured on a fresh clone: 727 s for the whole command beside, against about 615 s in
#     turn);
#  3. the ThreadSanitizer tests and every fuzz target for a short time (scripts/fuzz.sh).
#  Beside the tests too: the naming rule over the files the change touches
#  (scripts/check_names.sh; its head says what "the change" is).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"
export JOBS="$jobs"
started=$SECONDS
phase() { echo "== test: $1 (at $((SECONDS - started)) s)"; }

bash "$root/scripts/setup.sh"

# The thread-heavy test executables under ThreadSanitizer, and the program in the same tree:
# optimised, so that a unit that links only unoptimised shows here (a separate -O3 tree cost
# as much compile time as the sanitizer tree; scripts/build.sh makes that one). libnode is not
# instrumented: tests/tsan_libnode.supp names the functions of its own that the sanitizer
# cannot see synchronised.
side_builds() {
  set -euo pipefail
  bash "$root/scripts/configure_clang.sh" "$root/build/tsan" -DCMAKE_BUILD_TYPE=Debug -DVELMORAN_TSAN=ON \
    -DVELMORAN_SANITIZE=OFF -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DVELMORAN_BENCH=OFF
  cmake --build "$root/build/tsan" -j "$jobs" --target velmoran_threads_tests velmoran_command
}
export -f side_builds
export root jobs
side_log="$root/build/side_builds.log"
# A process group of its own, so that an early end of this script stops it whole.
setsid nice -n 10 bash -c side_builds >"$side_log" 2>&1 &
side_pid=$!
trap 'kill -- -"$side_pid" 2>/dev/null || true' EXIT

phase "sanitizer build (build/test), the ThreadSanitizer build beside it"
bash "$root/scripts/configure_test.sh"
cmake --build "$root/build/test" -j "$jobs"

phase "ThreadSanitizer executables and optimised program (built beside the sanitizer build)"
if ! wait "$side_pid"; then
  tail -n 80 "$side_log"
  echo "test: the ThreadSanitizer build failed (build/side_builds.log)" >&2
  exit 1
fi
trap - EXIT

# The naming check needs only the compile commands of build/test; two processes, beside the
# tests, at the side builds' priority.
names_log="$root/build/check_names.log"
NAMES_JOBS=2 setsid nice -n 10 bash "$root/scripts/check_names.sh" >"$names_log" 2>&1 &
names_pid=$!
trap 'kill -- -"$names_pid" 2>/dev/null || true' EXIT

phase "tests of the sanitizer build"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs"

phase "naming rule over the touched files (checked beside the tests)"
if ! wait "$names_pid"; then
  cat "$names_log"
  echo "test: a name the change writes breaks the naming rule (build/check_names.log)" >&2
  exit 1
fi
cat "$names_log"
trap - EXIT

phase "ThreadSanitizer tests (build/tsan)"
TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}:suppressions=$root/tests/tsan_libnode.supp" \
  ctest --test-dir "$root/build/tsan" --output-on-failure -j "$jobs" -L threads

# The fuzz targets of the sanitizer build, briefly, side by side.
phase "fuzzing"
bash "$root/scripts/fuzz.sh"
phase "done"
