#!/usr/bin/env bash
# The README's route to a type check of application code, from its start to the program's
# run of it: scripts/types.sh writes types.d.ts into the code's folder, the declarations of
# Node.js go beside it (those of build/npm, which scripts/setup.sh installs, in place of the
# README's npm install); the README's tsc line accepts a typed application of the sample
# system and writes its index.js, and its second line accepts the application written as
# JavaScript. The written index.js, the file of an application added to a copy of the sample
# folder as the README says, runs: the test server serves that copy, and the program runs the
# application as the README's lines run one by hand. A folder that cannot be written to is
# refused with exit code 2.
#   types_script_test.sh <checkout> <client_application_engine_tests> <velmoran.command> <velmoran_testserver>
# Exits 77 (skipped) without tsc or without @types/node in build/npm.
set -uo pipefail
checkout="$1"; tests="$2"; program="$3"; server="$4"
fail() { echo "FAILED: $*" >&2; exit 1; }
command -v tsc >/dev/null || { echo "no tsc on this machine"; exit 77; }
modules="$checkout/build/npm/node_modules"
[ -d "$modules/@types/node" ] || { echo "no @types/node in $modules (scripts/setup.sh)"; exit 77; }
readme="$checkout/README.md"
grep -qF 'bash scripts/types.sh <folder>' "$readme" || fail "README.md does not name scripts/types.sh"
line="$(grep -m 1 '^tsc .* index\.ts$' "$readme")" || fail "README.md gives no compiler line for index.ts"
js_line="$(grep -m 1 '^tsc .* index\.mjs$' "$readme")" || fail "README.md gives no compiler line for index.mjs"

tmp="$(mktemp -d)"
server_pid=""
trap '[ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null; rm -rf "$tmp"' EXIT
# A copy of the scripts, so that the log goes below the temporary folder.
mkdir -p "$tmp/root/scripts" "$tmp/app"
cp "$checkout/scripts/types.sh" "$checkout/scripts/steps.sh" "$tmp/root/scripts/"

output="$(cd "$tmp/root" && VELMORAN_TYPES_TESTS="$tests" bash scripts/types.sh "$tmp/app" 2>&1)"
code=$?
printf '%s\n' "$output"
[ "$code" = 0 ] || fail "types.sh exited with $code; its log:
$(tail -n 40 "$tmp/root/build/types.log")"
[ "$(printf '%s\n' "$output" | tail -n 1)" = "types: $tmp/app/types.d.ts" ] || fail "types.sh did not name the file"
grep -qF 'declare module "class:Customer" {' "$tmp/app/types.d.ts" || fail "the file lacks the sample's classes"
[ "$(ls "$tmp/app")" = "types.d.ts" ] || fail "types.sh left more than the file: $(ls "$tmp/app")"

typed="$checkout/tests/client/application_engine/data/typed_application"
cp "$typed/index.ts" "$typed/index.mjs" "$tmp/app/"
ln -s "$modules" "$tmp/app/node_modules"
compiled="$(cd "$tmp/app" && eval "$line" 2>&1)" || fail "$line:
$compiled"
[ -f "$tmp/app/index.js" ] || fail "$line wrote no index.js"
compiled="$(cd "$tmp/app" && eval "$js_line" 2>&1)" || fail "$js_line:
$compiled"

# The written index.js as the file of the application Demo.Report (its class is Report),
# added to a copy of the sample folder with a record made like Demo.Hello's.
sample="$tmp/sample"
cp -r "$checkout/tests/testserver/sample" "$sample"
mkdir "$sample/files/Demo.Report"
cp "$tmp/app/index.js" "$sample/files/Demo.Report/"
sed -e 's/"NAME": "Demo.Hello"/"NAME": "Demo.Report"/' -e 's/D001"/D7E1"/' -e 's/D00A"/D7EA"/' \
  "$sample/records/SYS\$APP/Demo.Hello.json" >"$sample/records/SYS\$APP/Demo.Report.json"
grep -q '"NAME": "Demo.Report"' "$sample/records/SYS\$APP/Demo.Report.json" || fail "Demo.Hello's record changed its form"
password="$(head -c 18 /dev/urandom | base64)"
VELMORAN_SAMPLE_PASSWORD="$password" "$server" --sample --sample-folder "$sample" >"$tmp/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 600); do
  grep -q '^ca ' "$tmp/server.out" && break
  kill -0 "$server_pid" 2>/dev/null || fail "the test server ended: $(cat "$tmp/server.out")"
  sleep 0.1
done
port="$(sed -n 's/^port //p' "$tmp/server.out")"
ca="$(sed -n 's/^ca //p' "$tmp/server.out")"
[ -n "$port" ] && [ -n "$ca" ] || fail "the test server named no port and CA file: $(cat "$tmp/server.out")"
# The application reads args.json in HOME.
mkdir "$tmp/home"
printf '{}' >"$tmp/home/args.json"
output="$(cd "$tmp/home" && env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME \
  -u XDG_DOCUMENTS_DIR HOME="$PWD" VELMORAN_PASSWORD="$password" VELMORAN_CA_FILE="$ca" "$program" \
  -host "127.0.0.1:$port" -user demo -app Demo.Report -in "$PWD/args.json" -out "$PWD/result.json" 2>&1)"
code=$?
[ "$code" = 0 ] || fail "the run of the written index.js exited with $code:
$output
$(cat "$tmp/home/result.error" 2>/dev/null)"
grep -qF '"names":["' "$tmp/home/result.json" || fail "the result is not the application's: $(cat "$tmp/home/result.json")"

output="$(VELMORAN_TYPES_TESTS="$tests" bash "$tmp/root/scripts/types.sh" "$tmp/missing" 2>&1)"
code=$?
[ "$code" = 2 ] || fail "a missing folder gave exit code $code: $output"
[ "$output" = "types: '$tmp/missing' is not a folder that can be written to" ] || fail "$output"
echo "types.sh: passed"
