#!/usr/bin/env bash
# The sample run: velmoran.command logs in to the test server's sample system as "demo",
# runs the application Demo.Hello with the arguments {"count":2,"values":[1,2]} and writes
# its result, which this script prints.
#  - Installs and builds what is missing (scripts/setup.sh, then the program and the test
#    server in the build of scripts/test.sh, build/test), unless VELMORAN_COMMAND and
#    VELMORAN_TESTSERVER name the two programs to use: one line per step, the tools' output
#    in build/run.log, which a failed step names (ending the script with exit code 1). The
#    build shows its progress, the steps done of all: on a terminal one line that updates,
#    otherwise a line a minute (RUN_PROGRESS_SECONDS sets the period).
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
  # One line per step here; what the tools print (apt, npm, the compiler) goes to the log,
  # which a failure names.
  mkdir -p "$root/build"
  log="$root/build/run.log"
  : >"$log"
  failed() {
    echo "run: $1 failed; the whole output is in $log, its end:" >&2
    tail -n 20 "$log" >&2
    exit 1
  }
  step() {  # step <what> <command> [<argument>...]
    local what="$1"
    shift
    echo "run: $what"
    "$@" >>"$log" 2>&1 || failed "$what"
  }
  # Keeps the build's output in the log and shows its progress, the last "[<done>/<all>]"
  # that the build printed: on a terminal in one line that it updates, otherwise in a line
  # every RUN_PROGRESS_SECONDS (a minute). It looks once a second.
  progress() {
    local line="" partial="" status done_of_all="" shown="" last=$SECONDS every="${RUN_PROGRESS_SECONDS:-60}"
    local pattern='^\[([0-9]+)/([0-9]+)\] ' tty=false
    [ -t 1 ] && tty=true
    for (( ; ; )); do
      status=0
      IFS= read -r -t 1 line || status=$?
      if (( status > 128 )); then
        partial+="$line"  # the time ran out within a line
      else
        line="$partial$line"
        partial=""
        [ "$status" = 0 ] || [ -n "$line" ] && printf '%s\n' "$line" >>"$log"
        [[ "$line" =~ $pattern ]] && done_of_all="${BASH_REMATCH[1]} of ${BASH_REMATCH[2]}"
        [ "$status" = 0 ] || break  # the end of the output
      fi
      [ -n "$done_of_all" ] || continue
      if $tty; then
        [ "$done_of_all" = "$shown" ] || printf '\rrun: %s steps done' "$done_of_all"
        shown="$done_of_all"
      elif (( SECONDS - last >= every )); then
        echo "run: $done_of_all steps done"
        last=$SECONDS
      fi
    done
    if $tty && [ -n "$shown" ]; then printf '\rrun: %s steps done\n' "$done_of_all"; fi
    return 0
  }
  build_step() {  # build_step <what> <command> [<argument>...]: a step that shows its progress
    local what="$1" code=0
    shift
    echo "run: $what"
    "$@" 2>&1 | progress || code=$?
    [ "$code" = 0 ] || failed "$what"
  }
  echo "run: setting up (scripts/setup.sh; the details go to $log)"
  # The set-up's own lines ("setup: ...") are its steps.
  bash "$root/scripts/setup.sh" 2>&1 | tee -a "$log" | grep --line-buffered '^setup: ' || failed "setting up"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    step "configuring the test build (build/test)" bash "$root/scripts/configure_test.sh"
  fi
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
