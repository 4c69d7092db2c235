#!/usr/bin/env bash
# Fuzzes every target of the sanitizer build (build/test, see scripts/configure_test.sh) for a
# short time box (FUZZ_SECONDS, default 10), all targets side by side, each over its seed
# corpus. New inputs the fuzzer finds stay in build/test/tests/fuzz/corpus/<name>/, so later
# runs start from them; findings (crash-*, timeout-*) land in build/test/tests/fuzz/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"
seconds="${FUZZ_SECONDS:-10}"
build="$root/build/test"
out="$build/tests/fuzz"
if [ ! -f "$build/CMakeCache.txt" ] || ! grep -q '^VELMORAN_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
  bash "$root/scripts/configure_test.sh"
fi
cmake --build "$build" -j "$jobs" --target velmoran_fuzz
# Every target the build declares (tests/fuzz/CMakeLists.txt), each over its own corpus.
targets=()
for exe in "$out"/*_fuzz; do [ -x "$exe" ] && targets+=("$(basename "$exe")"); done
[ "${#targets[@]}" -gt 0 ] || { echo "fuzz: no target was built" >&2; exit 1; }
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
echo "fuzz: ${targets[*]} for ${seconds} s each, side by side"
pids=()
for target in "${targets[@]}"; do
  name="${target%_fuzz}"
  mkdir -p "$out/corpus/$name"
  (cd "$out" && exec "./$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "corpus/$name" "$root/tests/fuzz/corpus/$name" >"$target.log" 2>&1) &
  pids+=("$!")
done
failed=()
for i in "${!targets[@]}"; do
  if ! wait "${pids[$i]}"; then failed+=("${targets[$i]}"); fi
done
for target in "${targets[@]}"; do
  echo "fuzz: $target: $(grep -E '^stat::number_of_executed_units' "$out/$target.log" | tr -s ' ' || true)"
done
if [ "${#failed[@]}" -gt 0 ]; then
  for target in "${failed[@]}"; do
    echo "== fuzz: $target failed; the end of build/test/tests/fuzz/$target.log:"
    tail -n 80 "$out/$target.log"
  done
  echo "fuzz: ${failed[*]} failed (the inputs are in build/test/tests/fuzz)" >&2
  exit 1
fi
echo "fuzz: no target failed"
