#!/usr/bin/env bash
# Makes the Debian package of velmoran.command and prints the path of the package file.
#   scripts/package.sh                      builds the optimised tree (scripts/build.sh,
#                                           build/release) and packages it into build/package/
#   scripts/package.sh <tree> [<folder>]    packages a build tree as it is built (the test
#                                           command packages its own), into <folder>
# The package installs the layout of cmake/install.cmake under /usr, carries the project's
# version, and depends on the Debian packages of the libraries that the binaries link
# (dpkg-shlibdeps).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "$#" -ge 1 ]; then
  tree="$1"
else
  tree="$root/build/release"
  bash "$root/scripts/build.sh" >&2
fi
out="${2:-$root/build/package}"
if [ ! -f "$tree/CPackConfig.cmake" ]; then
  echo "package: $tree is not a configured build tree" >&2
  exit 1
fi
mkdir -p "$out"
rm -f "$out"/*.deb
if ! cpack --config "$tree/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  echo "package: cpack failed" >&2
  exit 1
fi
# The staged copy of the installed tree is of no further use.
rm -rf "$out/_CPack_Packages"
debs=("$out"/*.deb)
if [ "${#debs[@]}" != 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package: cpack made no single package in $out" >&2
  exit 1
fi
echo "${debs[0]}"
