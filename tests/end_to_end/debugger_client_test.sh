#!/usr/bin/env bash
# velmoran.command under a real DevTools client (debugger_client.js, with
# chrome-remote-interface as scripts/setup.sh installs it), against the test server as a
# process of its own.
#   debugger_client_test.sh <velmoran.command> <velmoran_testserver> <node_modules folder>
# Exits 77 (skipped) when node or the client library is missing.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
program="$1"; server="$2"; modules="$3"
command -v node >/dev/null || { echo "no node on this machine"; exit 77; }
[ -d "$modules/chrome-remote-interface" ] || { echo "no chrome-remote-interface in $modules (scripts/setup.sh)"; exit 77; }

work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 0700 "$work/home"
password="$(head -c 24 /dev/urandom | base64 | tr -d '/+=')"
HOME="$work/home" VELMORAN_SAMPLE_PASSWORD="$password" "$server" --sample --log "$work/requests.log" \
  </dev/null >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 1 300); do
  grep -q '^ca ' "$work/server.out" 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
port="$(sed -n 's/^port //p' "$work/server.out")"
ca="$(sed -n 's/^ca //p' "$work/server.out")"
if [ -z "$port" ] || [ -z "$ca" ]; then
  echo "FAILED: the test server did not start" >&2
  cat "$work/server.err" >&2
  exit 1
fi
NODE_PATH="$modules" VELMORAN_COMMAND="$program" VELMORAN_HOST="127.0.0.1:$port" VELMORAN_PASSWORD="$password" \
  VELMORAN_CA_FILE="$ca" WORK="$work" node "$here/debugger_client.js"
