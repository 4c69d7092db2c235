#!/usr/bin/env bash
# Set-up, build and every test: the one command for a fresh machine and for CI.
#  1. the sanitizer build under build/test (clang, ASan and UBSan, the fuzz targets too, and
#     the benchmarks compiled but not run, so that every target of the README's commands
#     compiles here);
#  2. then the executables labelled "threads" and the program under build/tsan with
#     ThreadSanitizer, optimised (-O1): the program's build there checks that it links when
#     optimised. In turn, not side by side: on a fresh clone with 8 cores the whole command
#     took 612 s so, and 727 s with this build beside the tests and 697 s with it beside
#     the sanitizer build (each slowed the other more than the idle cores gained);
#     The package test of the sanitizer build runs beside that build: it needs build/test
#     alone and, as the longest test, held the end of the test phase (step 3);
#  3. every other test of the sanitizer build through CTest, the fuzz corpora replayed among
#     them;
#  4. the ThreadSanitizer tests and every fuzz target for a short time (scripts/fuzz.sh).
#  Beside the tests too: the naming rule over the files the change touches
#  (scripts/check_names.sh; its head says what "the change" is).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"
export JOBS="$jobs"
started=$SECONDS
phase() { echo "== test: $1 (at $((SECONDS - started)) s)"; }

bash "$root/scripts/setup.sh"

phase "sanitizer build (build/test)"
bash "$root/scripts/configure_test.sh"
cmake --build "$root/build/test" -j "$jobs"

# The thread-heavy test executables under ThreadSanitizer, and the program in the same tree:
# optimised, so that a unit that links only unoptimised shows here (a separate -O3 tree cost
# as much compile time as the sanitizer tree; scripts/build.sh makes that one). libnode is not
# instrumented: tests/tsan_libnode.supp names the functions of its own that the sanitizer
# cannot see synchronised.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# The package test (cpack, dpkg-shlibdeps and lintian over the sanitizer build, then the
# unpacked program's sample run) needs only build/test and takes most of a core for about
# 100 s, longer than any other test: it runs beside the ThreadSanitizer build instead of
# holding the end of the test phase.
package_log="$root/build/package_test.log"
setsid ctest --test-dir "$root/build/test" --output-on-failure -R '^Package\.' >"$package_log" 2>&1 &
package_pid=$!
trap 'kill -- -"$package_pid" 2>/dev/null || true' EXIT

phase "ThreadSanitizer executables and optimised program (build/tsan), the package test beside it"
bash "$root/scripts/configure_clang.sh" "$root/build/tsan" -DCMAKE_BUILD_TYPE=Debug -DVELMORAN_TSAN=ON \
  -DVELMORAN_SANITIZE=OFF -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DVELMORAN_BENCH=OFF
cmake --build "$root/build/tsan" -j "$jobs" --target velmoran_threads_tests velmoran_command

# The naming check needs only the compile commands of build/test; two processes, beside the
# tests, at a lower priority.
names_log="$root/build/check_names.log"
NAMES_JOBS=2 setsid nice -n 10 bash "$root/scripts/check_names.sh" >"$names_log" 2>&1 &
names_pid=$!
trap 'kill -- -"$names_pid" 2>/dev/null || true; kill -- -"$package_pid" 2>/dev/null || true' EXIT

phase "tests of the sanitizer build (the package test's beside the ThreadSanitizer build)"
ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs" -E '^Package\.'

phase "the package test (started beside the ThreadSanitizer build)"
package_rc=0
wait "$package_pid" || package_rc=$?
cat "$package_log"
if [ "$package_rc" != 0 ]; then
  echo "test: the package test failed (build/package_test.log)" >&2
  exit 1
fi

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
