# The steps of a script that sets up and builds what it needs (scripts/run.sh,
# scripts/types.sh), sourced by it with `root` (the checkout) and `steps_name` (its name) set.
#  - One line per step, "<name>: <what>"; what the tools print (apt, npm, the compiler) goes
#    to build/<name>.log, which a failed step names, showing its end and ending the script
#    with exit code 1.
#  - A build step shows its progress, the steps done of all: on a terminal in one line that
#    updates, otherwise in a line a minute (RUN_PROGRESS_SECONDS sets the period) and a last
#    one with the count at the end, unless the last line gave it already.

mkdir -p "$root/build"
log="$root/build/$steps_name.log"
: >"$log"

failed() {
  echo "$steps_name: $1 failed; the whole output is in $log, its end:" >&2
  tail -n 20 "$log" >&2
  exit 1
}

step() {  # step <what> <command> [<argument>...]
  local what="$1"
  shift
  echo "$steps_name: $what"
  "$@" >>"$log" 2>&1 || failed "$what"
}

# Keeps the build's output in the log and shows its progress, the last "[<done>/<all>]" that
# the build printed. It looks once a second.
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
      [ "$done_of_all" = "$shown" ] || printf '\r%s: %s steps done' "$steps_name" "$done_of_all"
      shown="$done_of_all"
    elif (( SECONDS - last >= every )); then
      echo "$steps_name: $done_of_all steps done"
      shown="$done_of_all"
      last=$SECONDS
    fi
  done
  if $tty; then
    [ -z "$shown" ] || printf '\r%s: %s steps done\n' "$steps_name" "$done_of_all"
  elif [ "$done_of_all" != "$shown" ]; then
    echo "$steps_name: $done_of_all steps done"
  fi
  return 0
}

build_step() {  # build_step <what> <command> [<argument>...]: a step that shows its progress
  local what="$1" code=0
  shift
  echo "$steps_name: $what"
  "$@" 2>&1 | progress || code=$?
  [ "$code" = 0 ] || failed "$what"
}

# Sets up (scripts/setup.sh, whose own lines "setup: ..." are its steps) and configures the
# test build, build/test, when it is not configured yet.
prepare_test_build() {
  echo "$steps_name: setting up (scripts/setup.sh; the details go to $log)"
  bash "$root/scripts/setup.sh" 2>&1 | tee -a "$log" | grep --line-buffered '^setup: ' || failed "setting up"
  if [ ! -f "$root/build/test/CMakeCache.txt" ]; then
    step "configuring the test build (build/test)" bash "$root/scripts/configure_test.sh"
  fi
}
