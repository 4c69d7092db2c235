#!/usr/bin/env bash
# scripts/run.sh against the programs of this build: it exits 0, prints the result of
# Demo.Hello, and the server's last request was the logout.
#   run_script_test.sh <run.sh> <velmoran.command> <velmoran_testserver>
set -uo pipefail
output="$(VELMORAN_COMMAND="$2" VELMORAN_TESTSERVER="$3" bash "$1" 2>&1)"
code=$?
printf '%s\n' "$output"
fail() { echo "FAILED: $*" >&2; exit 1; }
[ "$code" = 0 ] || fail "run.sh exited with $code"
printf '%s\n' "$output" | grep -qxF $'\xEF\xBB\xBF{"app":"Demo.Hello","count":2,"sum":3}' ||
  fail "no result line of Demo.Hello"
[ "$(printf '%s\n' "$output" | tail -n 1)" = "/logout" ] || fail "the server's last request was not /logout"
echo "run.sh: passed"
