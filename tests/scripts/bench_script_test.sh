#!/usr/bin/env bash
# scripts/bench.sh's selection, on the benchmarks of this build: `--list <bench folder>`
# builds nothing and names only benchmark programs (never an addon, "*.node"), and each of
# them starts and ends well when it is asked only for its benchmarks' names
# (--benchmark_list_tests=true), so that `bash scripts/bench.sh` runs no file that cannot run.
#   bench_script_test.sh <bench.sh> <bench folder>
set -uo pipefail
bench_script="$1"; folder="$2"
fail() { echo "FAILED: $*" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# A stand-in cmake that notes a build; the listing must not call it.
mkdir -p "$tmp/bin"
printf '#!/bin/sh\ntouch "%s/built"\nexit 1\n' "$tmp" >"$tmp/bin/cmake"
chmod +x "$tmp/bin/cmake"
listed="$(PATH="$tmp/bin:$PATH" bash "$bench_script" --list "$folder")" || fail "bench.sh --list $folder failed"
[ ! -e "$tmp/built" ] || fail "bench.sh --list built"
[ -n "$listed" ] || fail "bench.sh --list named no benchmark"
printf '%s\n' "$listed"

while IFS= read -r b; do
  case "$b" in *.node) fail "an addon is listed as a benchmark: $b" ;; esac
  [ -f "$b" ] && [ -x "$b" ] || fail "$b is no program of the build"
  output="$("$b" --benchmark_list_tests=true 2>&1)" || fail "$b --benchmark_list_tests=true exited with $?:
$output"
  echo "== $(basename "$b"): $(printf '%s\n' "$output" | wc -l) lines"
done <<<"$listed"

output="$(bash "$bench_script" --list "$tmp/none" 2>&1)" && fail "a folder without a list was taken"
[ "$output" = "bench: $tmp/none/benchmarks.txt is missing: '$tmp/none' is no bench folder of a configured build" ] ||
  fail "$output"
echo "bench.sh: passed"
