#!/usr/bin/env bash
# The scratch folders of the fuzz targets (scratch_folder.h): a target that is killed leaves
# its folder behind, and the next target to start removes it; the folder of a target that
# runs (its lock held) and one without its lock file yet (being made) are left alone; a
# target that ends normally removes its own.
#   scratch_folders_test.sh <a fuzz target with a scratch folder> <its corpus folder>
set -uo pipefail
target="$1"; corpus="$2"
fail() { echo "FAILED: $*" >&2; exit 1; }
base=/dev/shm
[ -d "$base" ] || base="${TMPDIR:-/tmp}"
made="$(mktemp -d "$base/velmoran-fuzz-XXXXXX")"  # no lock file: being made
found="$(mktemp -d)"  # what the fuzzing finds goes here, never into the corpus of the checkout
running=""
cleanup() {
  [ -z "$running" ] || kill -9 "$running" 2>/dev/null
  rm -rf "$made" "$found"
}
trap cleanup EXIT

# The scratch folder of a running target: the one whose lock file it holds open.
folder_of() {
  local fd link
  for fd in /proc/"$1"/fd/*; do
    link="$(readlink "$fd" 2>/dev/null)" || continue
    case "$link" in "$base"/velmoran-fuzz-*/lock) printf '%s\n' "${link%/lock}"; return 0 ;; esac
  done
  return 1
}

# One run over the corpus, to its end.
replay() { "$target" -runs=0 "$found" "$corpus" >/dev/null 2>&1 || fail "$target failed over $corpus"; }

# A target that fuzzes until it is killed.
"$target" -max_total_time=3600 "$found" "$corpus" >/dev/null 2>&1 &
running=$!
folder=""
for _ in $(seq 600); do
  folder="$(folder_of "$running")" && break
  kill -0 "$running" 2>/dev/null || fail "the fuzzing target ended"
  sleep 0.1
done
[ -n "$folder" ] || fail "the fuzzing target made no scratch folder"

replay
[ -d "$folder" ] || fail "the folder of a running target was removed"
[ -d "$made" ] || fail "a folder without its lock file was removed"
kill -9 "$running"
wait "$running" 2>/dev/null
running=""
[ -d "$folder" ] || fail "the killed target's folder is gone before the next start"

before="$(ls -d "$base"/velmoran-fuzz-* 2>/dev/null | sort)"
replay
[ ! -e "$folder" ] || fail "the killed target's folder $folder was not removed"
[ -d "$made" ] || fail "a folder without its lock file was removed"
# The replay's own folder is gone as well: a folder that came meanwhile is another target's
# that runs (its lock held) or is being made (no lock file yet).
after="$(ls -d "$base"/velmoran-fuzz-* 2>/dev/null | sort)"
while IFS= read -r f; do
  [ -n "$f" ] && [ -f "$f/lock" ] || continue
  flock -n "$f/lock" true && fail "the replay left its folder $f"
done < <(comm -13 <(printf '%s\n' "$before") <(printf '%s\n' "$after"))
echo "scratch folders: passed"
