#!/usr/bin/env bash
# The README's route to a type check of application code, from its start to the compiler's
# run: scripts/types.sh writes types.d.ts into the code's folder, the declarations of Node.js
# go beside it (those of build/npm, which scripts/setup.sh installs, in place of the README's
# npm install), and the README's tsc line accepts a typed application of the sample system.
# A folder that cannot be written to is refused with exit code 2.
#   types_script_test.sh <checkout> <client_application_engine_tests>
# Exits 77 (skipped) without tsc or without @types/node in build/npm.
set -uo pipefail
checkout="$1"; tests="$2"
fail() { echo "FAILED: $*" >&2; exit 1; }
command -v tsc >/dev/null || { echo "no tsc on this machine"; exit 77; }
modules="$checkout/build/npm/node_modules"
[ -d "$modules/@types/node" ] || { echo "no @types/node in $modules (scripts/setup.sh)"; exit 77; }
readme="$checkout/README.md"
grep -qF 'bash scripts/types.sh <folder>' "$readme" || fail "README.md does not name scripts/types.sh"
line="$(grep -m 1 '^tsc --noEmit ' "$readme")" || fail "README.md gives no compiler line"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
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

cp "$checkout/tests/client/application_engine/data/typed_application/index.ts" "$tmp/app/"
ln -s "$modules" "$tmp/app/node_modules"
compiled="$(cd "$tmp/app" && eval "$line" 2>&1)" || fail "$line:
$compiled"

output="$(VELMORAN_TYPES_TESTS="$tests" bash "$tmp/root/scripts/types.sh" "$tmp/missing" 2>&1)"
code=$?
[ "$code" = 2 ] || fail "a missing folder gave exit code $code: $output"
[ "$output" = "types: '$tmp/missing' is not a folder that can be written to" ] || fail "$output"
echo "types.sh: passed"
