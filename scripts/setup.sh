#!/usr/bin/env bash
# Installs what the build needs and does nothing when everything is already there.
#  - Debian development packages (apt-get install)
#  - a private copy of libnode (Node.js 18) under third_party/libnode, unpacked from
#    Debian's packages, plus the V8 inspector headers from Debian's source package.
# Each step prints one line beginning with "setup: "; scripts/run.sh shows those lines and
# keeps the rest of the output in its log.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="$root/third_party/libnode"
node_version="18.20.4+dfsg"
node_src_version="18.20.4+dfsg-1~deb12u2"

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

packages=(cmake ninja-build g++ clang clang-tidy lld pkg-config xz-utils rapidjson-dev libpugixml-dev libicu-dev libffi-dev
          libzip-dev libfontconfig-dev p7zip-full zip unzip desktop-file-utils
          libssl-dev openssl zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
          libuv1 libbrotli1 libc-ares2 libnghttp2-14 libicu72 node-typescript lintian)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
updated=0
apt_update() { if [ "$updated" = 0 ]; then as_root apt-get update -qq; updated=1; fi; }
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  apt_update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# libnode and its headers, unpacked privately (they cannot be installed beside the
# machine's own Node.js package).
if [ ! -f "$dest/.complete" ]; then
  echo "setup: unpacking libnode into $dest"
  apt_update
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  rm -rf "$dest"; mkdir -p "$dest"
  (cd "$work" && apt-get download -qq libnode108 libnode-dev node-acorn node-cjs-module-lexer node-undici)
  for deb in "$work"/*.deb; do dpkg -x "$deb" "$dest"; done
  dpkg-deb -e "$work"/libnode108_*.deb "$dest/DEBIAN"
  # Our own shared library is called v8: never let the libnode copy's libv8 links shadow it.
  find "$dest" -name 'libv8*.so*' -type l -delete
  # The V8 inspector headers come only with the source package.
  src_list=/etc/apt/sources.list.d/velmoran-src.sources
  base_list=/etc/apt/sources.list.d/debian.sources
  [ -f "$base_list" ] || base_list="$(ls /etc/apt/sources.list.d/*.sources | head -n 1)"
  sed -e 's/^Types: deb$/Types: deb-src/' "$base_list" | as_root tee "$src_list" >/dev/null
  cleanup_src() { as_root rm -f "$src_list"; as_root apt-get update -qq || true; }
  if ! as_root apt-get update -qq; then cleanup_src; echo "setup: apt-get update failed" >&2; exit 1; fi
  # libnode-dev lacks the headers of V8's inspector (the debugger's protocol), and only
  # Debian's source package of Node.js has them: it is downloaded for those few headers and
  # nothing else of it is kept.
  echo "setup: downloading Debian's Node.js source package (nodejs $node_src_version) for the V8 inspector headers that libnode-dev lacks"
  if ! (cd "$work" && apt-get source -qq --download-only "nodejs=$node_src_version"); then
    cleanup_src; echo "setup: could not download the nodejs source package" >&2; exit 1
  fi
  cleanup_src
  orig="$work/nodejs_${node_version}.orig.tar.xz"
  mkdir -p "$dest/inspector"
  tar -xJf "$orig" -C "$work" --wildcards '*/deps/v8/include/v8-inspector*.h'
  find "$work" -path '*/deps/v8/include/v8-inspector*.h' -exec cp {} "$dest/inspector/" \;
  [ -f "$dest/inspector/v8-inspector.h" ] || { echo "setup: inspector headers missing" >&2; exit 1; }
  touch "$dest/.complete"
fi

# The control files of libnode's package beside the copy: their shlibs file tells
# dpkg-shlibdeps which Debian package provides the library (the package of scripts/package.sh
# depends on it). A copy unpacked before they were kept gets them here.
if [ ! -f "$dest/DEBIAN/shlibs" ]; then
  echo "setup: keeping the control files of libnode108 in $dest/DEBIAN"
  control_work="$(mktemp -d)"
  (cd "$control_work" && apt-get download -qq libnode108)
  dpkg-deb -e "$control_work"/libnode108_*.deb "$dest/DEBIAN"
  rm -rf "$control_work"
fi

# libnode loads its built-in scripts from /usr/share/nodejs and aborts without them.
if [ ! -f /usr/share/nodejs/.velmoran-libnode ]; then
  echo "setup: copying the libnode script tree to /usr/share/nodejs"
  as_root mkdir -p /usr/share/nodejs
  as_root cp -a "$dest/usr/share/nodejs/." /usr/share/nodejs/
  as_root touch /usr/share/nodejs/.velmoran-libnode
fi

# From npm, pinned, private to the build (build/npm), never global:
#  - chrome-remote-interface, the DevTools client of the debugger's end-to-end test;
#  - @types/node of Node.js 18 (for the TypeScript 4.8 of Debian 12), the declarations of the
#    node: modules and of process that the type check of application code uses.
# npm drops what an install does not name, so every package is installed together.
npm_dir="$root/build/npm"
npm_packages=("chrome-remote-interface@0.34.0" "@types/node@18.19.3")
npm_missing=()
for wanted in "${npm_packages[@]}"; do
  name="${wanted%@*}" version="${wanted##*@}"
  grep -qs "\"version\": \"$version\"" "$npm_dir/node_modules/$name/package.json" || npm_missing+=("$wanted")
done
if command -v npm >/dev/null && [ "${#npm_missing[@]}" -gt 0 ]; then
  echo "setup: installing ${npm_packages[*]} into $npm_dir (the debugger test's client, the declarations of Node.js)"
  mkdir -p "$npm_dir"
  npm install --prefix "$npm_dir" --no-audit --no-fund --no-save "${npm_packages[@]}"
fi
echo "setup: ready"
