#!/usr/bin/env bash
# Builds the optimised tree and runs every benchmark; each prints the project's figure next
# to its anchor measured in the same run. The benchmarks are the programs that the build
# lists in <bench folder>/benchmarks.txt (bench/CMakeLists.txt); the helper programs and
# the addons beside them are started by the benchmarks, never alone.
#   bench.sh                        build build/release, then run its benchmarks
#   bench.sh --list <bench folder>  build nothing; print the benchmarks of a built bench
#                                   folder (such as build/release/bench), one path a line
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() {
  echo "usage: bash scripts/bench.sh [--list <bench folder>]" >&2
  exit 2
}

# The benchmarks of a bench folder, one path a line.
list_benchmarks() {
  local folder="${1%/}" name
  if [ ! -f "$folder/benchmarks.txt" ]; then
    echo "bench: $folder/benchmarks.txt is missing: '$folder' is no bench folder of a configured build" >&2
    exit 1
  fi
  while IFS= read -r name; do
    [ -z "$name" ] || printf '%s\n' "$folder/$name"
  done <"$folder/benchmarks.txt"
}

case "$#:${1:-}" in
  0:) ;;
  2:--list)
    list_benchmarks "$2"
    exit 0
    ;;
  *) usage ;;
esac

bash "$root/scripts/build.sh"
listed="$(list_benchmarks "$root/build/release/bench")"
[ -n "$listed" ] || { echo "bench: build/release/bench lists no benchmark" >&2; exit 1; }
mapfile -t benchmarks <<<"$listed"
for b in "${benchmarks[@]}"; do
  echo "== $(basename "$b")"
  "$b"
done
