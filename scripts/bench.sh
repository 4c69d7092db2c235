#!/usr/bin/env bash
# Builds the optimised tree and runs every benchmark; each prints the project's figure next
# to its anchor measured in the same run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh"
for b in "$root"/build/release/bench/bench_*; do
  case "$(basename "$b")" in bench_helper_*) continue ;; esac
  echo "== $(basename "$b")"
  "$b"
done
