#!/usr/bin/env bash
# Configures a build tree for clang: scripts/configure_clang.sh <tree> <cmake options...>.
# Every tree of the test command and the optimised build use clang (it compiles this code in
# about two thirds of g++'s time); a tree that another compiler configured is configured afresh.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$1"; shift
cache="$build/CMakeCache.txt"
if [ -f "$cache" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$cache"; then
  echo "configure: $build was configured for another compiler; configuring it for clang"
  rm -rf "$cache" "$build/CMakeFiles"
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja "$@"
