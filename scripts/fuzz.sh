#!/usr/bin/env bash
# Builds the fuzz targets with clang (every library instrumented) under build/fuzz and runs
# each over its seed corpus for a short time box (FUZZ_SECONDS, default 10). New inputs the
# fuzzer finds stay in build/fuzz/corpus/<name>/, so later runs start from them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"
seconds="${FUZZ_SECONDS:-10}"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DVELMORAN_FUZZ=ON -DVELMORAN_BENCH=OFF
cmake --build "$root/build/fuzz" -j "$jobs" --target velmoran_fuzz
# Every target the build declares (tests/fuzz/CMakeLists.txt), each over its own corpus.
targets=()
for exe in "$root"/build/fuzz/tests/fuzz/*_fuzz; do targets+=("$(basename "$exe")"); done
[ "${#targets[@]}" -gt 0 ] || { echo "fuzz: no target was built" >&2; exit 1; }
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
for target in "${targets[@]}"; do
  name="${target%_fuzz}"
  work="$root/build/fuzz/corpus/$name"
  mkdir -p "$work"
  echo "fuzz: $target for ${seconds} s"
  # The findings (crash-*, timeout-*) land in the build folder, never in the source tree.
  log="$root/build/fuzz/$target.log"
  if ! (cd "$root/build/fuzz" && "./tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
          -rss_limit_mb=2048 -print_final_stats=1 "$work" "$root/tests/fuzz/corpus/$name" >"$log" 2>&1); then
    tail -n 80 "$log"
    echo "fuzz: $target failed (the input is in build/fuzz)" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$log" || true
done
echo "fuzz: no target failed"
