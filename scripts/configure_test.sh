#!/usr/bin/env bash
# Configures the sanitizer build of the tests under build/test: clang with AddressSanitizer
# and UndefinedBehaviorSanitizer (warnings are errors), unoptimised with line tables only (the
# tests spend their time in libnode and in waits, so they run about as fast as at -O1, and the
# build takes half the time), and the fuzz targets in the same tree. A tree that another
# compiler configured is configured afresh. scripts/test.sh, run.sh and fuzz.sh share it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/test"
cache="$build/CMakeCache.txt"
if [ -f "$cache" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$cache"; then
  echo "configure: build/test was configured for another compiler; configuring it for clang"
  rm -rf "$cache" "$build/CMakeFiles"
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DVELMORAN_SANITIZE=ON -DVELMORAN_FUZZ=ON \
  -DVELMORAN_BENCH=OFF -DVELMORAN_WERROR=ON
