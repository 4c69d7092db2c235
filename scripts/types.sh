#!/usr/bin/env bash
# types.d.ts, the declarations for script authors, of the test server's sample system, for
# checking application code with the TypeScript compiler (README, "Writing an application").
# velmoran.command logs in without developer mode and writes none; the project's own test of
# the file makes it as a developer's session does (the sample's "demo" logged in with
# developer mode against an in-process test server) and copies it out here.
#   bash scripts/types.sh [<folder>]
#  - Builds that test in the build of scripts/test.sh, build/test, where needed (the set-up
#    and configuration as scripts/run.sh does them, scripts/steps.sh), unless
#    VELMORAN_TYPES_TESTS names its executable (client_application_engine_tests).
#  - Writes <folder>/types.d.ts (default: the current folder) and prints its path; what the
#    test prints goes to build/types.log, which a failure names (exit code 1).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
folder="${1:-.}"
if [ ! -d "$folder" ] || [ ! -w "$folder" ]; then
  echo "types: '$folder' is not a folder that can be written to" >&2
  exit 2
fi
folder="$(cd "$folder" && pwd)"

steps_name=types
# shellcheck source=scripts/steps.sh
source "$root/scripts/steps.sh"
tests="${VELMORAN_TYPES_TESTS:-}"
if [ -z "$tests" ]; then
  prepare_test_build
  build_step "building the test that makes the declarations (build/test; the first build takes minutes)" \
    cmake --build "$root/build/test" -j "${JOBS:-$(nproc)}" --target client_application_engine_tests
  tests="$root/build/test/tests/client_application_engine_tests"
fi

# Written beside the file and renamed over it only when whole: a failure leaves an older one.
new="$(mktemp "$folder/types.d.ts.XXXXXX")"
trap 'rm -f "$new"' EXIT
step "making the declarations of the sample system (a developer's session against the test server)" \
  env VELMORAN_TYPES_COPY="$new" "$tests" --gtest_filter=DeveloperTypesFile.TheCompilerAcceptsTheWholeFileOfASampleRun
[ -s "$new" ] || failed "copying the declarations"
chmod "$(printf %o $(( 0666 & ~0$(umask) )))" "$new"  # as a new file of the user
mv -f "$new" "$folder/types.d.ts"
echo "types: $folder/types.d.ts"
