#!/usr/bin/env bash
# Set-up, build and every test: the one command for a fresh machine and for CI.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"
bash "$root/scripts/setup.sh"
# Unoptimised with line tables only: the tests spend their time in libnode and in waits, so
# they run about as fast as at -O1, and the build takes half the time.
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORAN_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DVELMORAN_BENCH=OFF -DVELMORAN_WERROR=ON
cmake --build "$root/build/test" -j "$jobs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs"

# The end-to-end runs once more against the optimised program (the build of scripts/build.sh):
# a fault at the end of a run can show there only.
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORAN_TESTS=OFF
cmake --build "$root/build/release" -j "$jobs" --target velmoran_command
VELMORAN_E2E_PROGRAM="$root/build/release/programs/velmoran_command/velmoran.command" \
  ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs" -L end_to_end

# The thread-heavy test executables (labelled "threads" where they are declared, in
# tests/CMakeLists.txt) once more under ThreadSanitizer.
# libnode is not instrumented: tests/tsan_libnode.supp names the functions of its own that the
# sanitizer cannot see synchronised.
cmake -S "$root" -B "$root/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORAN_TSAN=ON \
  -DVELMORAN_SANITIZE=OFF -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DVELMORAN_BENCH=OFF
cmake --build "$root/build/tsan" -j "$jobs" --target velmoran_threads_tests
TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}:suppressions=$root/tests/tsan_libnode.supp" \
  ctest --test-dir "$root/build/tsan" --output-on-failure -j "$jobs" -L threads

# The fuzz targets, briefly, over their corpora.
bash "$root/scripts/fuzz.sh"
