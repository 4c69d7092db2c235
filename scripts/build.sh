#!/usr/bin/env bash
# The plain optimised build that runs the program and the benchmarks.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/configure_clang.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DVELMORAN_TESTS=OFF
cmake --build "$root/build/release" -j "${JOBS:-$(nproc)}"
