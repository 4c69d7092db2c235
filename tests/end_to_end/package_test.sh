#!/usr/bin/env bash
# The Debian package of this build (scripts/package.sh): it holds the installed layout and no
# path of the build or source tree, depends on the Debian packages of the libraries the
# binaries link, carries the project's version (with the package's revision), passes lintian
# without an error, and its program, unpacked into a temporary
# root (dpkg-deb -x), runs the sample job of scripts/run.sh from a folder outside the checkout.
#   package_test.sh <source tree> <build tree> <velmoran_testserver> <libnode copy>
set -uo pipefail
src="$1"
tree="$2"
server="$3"
libnode_root="$4"
fail() { echo "FAILED: $*" >&2; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
deb="$(bash "$src/scripts/package.sh" "$tree" "$tmp/package")" || fail "scripts/package.sh failed"
echo "package: $(basename "$deb")"
rootfs="$tmp/root"
dpkg-deb -x "$deb" "$rootfs" || fail "dpkg-deb -x failed"

# The layout under /usr.
program="$rootfs/usr/bin/velmoran.command"
[ -x "$program" ] || fail "no usr/bin/velmoran.command"
library="$(find "$rootfs/usr/lib" -name libv8.so -type f)"
[ -n "$library" ] || fail "no libv8.so below usr/lib"
[ -f "$rootfs/usr/include/velmoran/v8_api.h" ] || fail "no usr/include/velmoran/v8_api.h"
for doc in README.md copyright changelog.Debian.gz; do
  [ -f "$rootfs/usr/share/doc/velmoran/$doc" ] || fail "no usr/share/doc/velmoran/$doc"
done
for def in "$src"/programs/velmoran_command/defs/*; do
  [ -f "$rootfs/usr/share/velmoran/$(basename "$def")" ] || fail "no usr/share/velmoran/$(basename "$def")"
done

# No installed file names the build or the source tree; search paths are relative to the
# program. A binary that a sanitizer instruments records the source files of its checks by
# design (the test command packages its sanitizer build): its dynamic section is what counts.
elfs=()
searched=()
while IFS= read -r -d '' file; do
  if [ "$(head -c 4 "$file")" = $'\x7fELF' ]; then
    elfs+=("$file")
    readelf --dyn-syms "$file" | grep -E ' (__asan|__ubsan|__tsan)_' >/dev/null && continue
  fi
  searched+=("$file")
done < <(find "$rootfs" -type f -print0)
[ "${#elfs[@]}" -ge 2 ] || fail "fewer ELF files than the program and its library"
for elf in "${elfs[@]}"; do
  paths="$(readelf -d "$elf" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p' | tr ':' '\n')"
  while IFS= read -r path; do
    [ -z "$path" ] || [[ "$path" == '$ORIGIN'* ]] || fail "${elf#"$rootfs"} searches $path"
  done <<<"$paths"
done
found="$(grep -lF -e "$src" -e "$tree" "${searched[@]}")"
[ -z "$found" ] || fail "installed files name the build or source tree: $found"

# The version and the dependencies.
version="$(sed -n 's/.*kClientVersion = "\([0-9.]*\)".*/\1/p' "$src/client/session/session_version.h")"
# The project's version with the package's revision, as the changelog's entry has it.
[ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "the package's version is not $version-1"
changelog_version="$(zcat "$rootfs/usr/share/doc/velmoran/changelog.Debian.gz" | sed -n '1s/^velmoran (\([^)]*\)).*/\1/p')"
[ "$changelog_version" = "$version-1" ] || fail "the changelog's entry is for \"$changelog_version\", not $version-1"

# Debian's checker: no error, and each warning is one README.md names.
command -v lintian >/dev/null || fail "lintian is missing (scripts/setup.sh installs it)"
lintian_output="$(lintian --tag-display-limit 0 "$deb" 2>&1)"
printf '%s\n' "$lintian_output" | grep -E '^[EW]: ' | sed 's/^/lintian: /'
if printf '%s\n' "$lintian_output" | grep -qE '^E: '; then fail "lintian reports errors"; fi
for tag in $(printf '%s\n' "$lintian_output" | sed -n 's/^W: [^ ]* \([a-z0-9-]*\).*/\1/p' | sort -u); do
  grep -qF -- "$tag" "$src/README.md" || fail "lintian's warning $tag is not named in README.md"
done
depends="$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/[ :].*//')"
depends_on() { grep -qxF "$1" <<<"$depends"; }
# libnode is linked from the private copy; its package's shlibs file names the package.
libnode_package="$(awk 'NR == 1 { print $3 }' "$libnode_root/DEBIAN/shlibs")"
[ -n "$libnode_package" ] || fail "no package name in $libnode_root/DEBIAN/shlibs"
depends_on "$libnode_package" || fail "no dependency on $libnode_package: $depends"
# Every other library the binaries need comes from an installed package, which the package
# depends on.
for soname in $(for elf in "${elfs[@]}"; do readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; done | sort -u); do
  path="$(ldconfig -p | awk -v name="$soname" '$1 == name { print $NF; exit }')"
  [ -n "$path" ] || continue
  owner="$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null)" || continue
  owner="${owner%%:*}"
  owner="${owner%%,*}"
  depends_on "$owner" || fail "$soname comes from $owner, which the package does not depend on: $depends"
done

# The sample job with the unpacked program, from a folder outside the checkout. libnode comes
# from the system as the dependency says; where Debian's libnode cannot be installed beside
# the machine's own Node.js, the loader takes it from the private copy instead.
libnode_soname="$(readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(libnode[^]]*\)\]/\1/p')"
[ -n "$libnode_soname" ] || fail "libv8.so does not link libnode"
if ! ldconfig -p | grep "^[[:space:]]*$libnode_soname " >/dev/null; then
  libnode_dir="$(dirname "$(find "$libnode_root/usr/lib" -name "$libnode_soname" -print -quit)")"
  echo "package test: $libnode_soname is not installed on this machine (Debian's $libnode_package" \
       "cannot stand beside its Node.js); the loader takes it from $libnode_dir"
  export LD_LIBRARY_PATH="$libnode_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
fi
# The program takes its library from the unpacked tree.
ldd "$program" | grep -F "libv8.so => $rootfs/" >/dev/null || fail "the program does not load the unpacked libv8.so: $(ldd "$program")"
mkdir "$tmp/work"
cd "$tmp/work" || fail "no working folder"
bash "$src/tests/end_to_end/run_script_test.sh" "$src/scripts/run.sh" "$program" "$server" ||
  fail "the sample job failed with the unpacked program"
echo "package: passed"
