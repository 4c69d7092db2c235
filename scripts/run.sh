#!/usr/bin/env bash
# The sample run: velmoran.command logs in to the test server's sample system as "demo",
# runs the application Demo.Hello with the arguments {"count":2,"values":[1,2]} and writes
# its result, which this script prints.
#  - Installs and builds what is missing (scripts/setup.sh, then the program and the test
#    server in the build of scripts/test.sh, build/test), unless VELMORAN_COMMAND and
#    VELMORAN_TESTSERVER name the two programs to use: one line per step, the tools' output
#    in build/run.log, which a failed step names (ending the script with exit code 1); the
#    build shows the steps done of all (scripts/steps.sh).
#  - Starts the server under a temporary HOME with a new password for "demo" (handed to
#    both sides in the environment, never on a command line), runs
#      velmoran.command -host 127.0.0.1:<port> -user demo -app Demo.Hello
#                       -in <tmp>/args.json -out <tmp>/result.json
#    prints the result file (or the error file), stops the server by its pid and prints the
#    paths of the requests it served, in order.
#  - Exits with velmoran.command's exit code (4 when the server did not start).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

program="${VELMORAN_COMMAND:-}"
server="${VELMORAN_TESTSERVER:-}"
if [ -z "$program" ] || [ -z "$server" ]; then
  build="$root/build/test"
  steps_name=run
  # shellcheck source=scripts/steps.sh
  source "$root/scripts/steps.sh"
  prepare_test_build
  build_step "building velmoran.command and the test server (build/test; the first build takes minutes)" \
    cmake --build "$build" -j "${JOBS:-$(nproc)}" --target velmoran_command velmoran_testserver
  program="$build/programs/velmoran_command/velmoran.command"
  server="$build/tests/testserver/velmoran_testserver"
fi

work="$(mktemp -d)"
server_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
  fi
}
trap 'stop_server; rm -rf "$work"' EXIT

# Everything the program keeps (settings, caches, log) goes below the temporary HOME.
mkdir -m 0700 "$work/home"
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_DOCUMENTS_DIR
password="$(head -c 24 /dev/urandom | base64 | tr -d '/+=')"

VELMORAN_SAMPLE_PASSWORD="$password" "$server" --sample --log "$work/requests.log" \
  </dev/null >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
# The server prints its port and its CA file once it listens.
for _ in $(seq 1 300); do
  grep -q '^ca ' "$work/server.out" 2>/dev/null && break
  if ! kill -0 "$server_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
port="$(sed -n 's/^port //p' "$work/server.out")"
ca="$(sed -n 's/^ca //p' "$work/server.out")"
if [ -z "$port" ] || [ -z "$ca" ]; then
  echo "run: the test server did not start" >&2
  cat "$work/server.err" >&2
  exit 4
fi

printf '%s' '{"count":2,"values":[1,2]}' >"$work/args.json"
code=0
VELMORAN_PASSWORD="$password" VELMORAN_CA_FILE="$ca" "$program" -host "127.0.0.1:$port" -user demo \
  -app Demo.Hello -in "$work/args.json" -out "$work/result.json" </dev/null || code=$?

if [ -f "$work/result.json" ]; then
  echo "== result"
  cat "$work/result.json"; echo
fi
if [ -f "$work/result.error" ]; then
  echo "== error"
  cat "$work/result.error"; echo
fi
stop_server
echo "== requests the server served"
cat "$work/requests.log"
exit "$code"
