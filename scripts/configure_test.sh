#!/usr/bin/env bash
# Configures the sanitizer build of the tests under build/test: clang with AddressSanitizer
# and UndefinedBehaviorSanitizer (warnings are errors), unoptimised with line tables only (the
# tests spend their time in libnode and in waits, so they run about as fast as at -O1, and the
# build takes half the time), and the fuzz targets and the benchmarks in the same tree (the
# benchmarks compiled, never run here, so that the optimised build's targets compile under
# the same warnings as errors). scripts/test.sh, run.sh and fuzz.sh share it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/configure_clang.sh" "$root/build/test" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DVELMORAN_SANITIZE=ON -DVELMORAN_FUZZ=ON \
  -DVELMORAN_BENCH=ON -DVELMORAN_WERROR=ON
