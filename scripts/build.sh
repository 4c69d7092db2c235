#!/usr/bin/env bash
# The plain optimised build that runs the program and the benchmarks.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORAN_TESTS=OFF
cmake --build "$root/build/release" -j "${JOBS:-$(nproc)}"
