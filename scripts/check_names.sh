#!/usr/bin/env bash
# Checks the names that a change declares against the naming rule of .clang-tidy
# (readability-identifier-naming): scripts/check_names.sh [<base>]. Part of scripts/test.sh.
#
# The change: the C++ files (.h, .cpp) that differ between the working tree and
#  - the merge-base of HEAD with <base> (or $NAMES_BASE), when one is given;
#  - otherwise the merge-base with origin/HEAD, when the clone has one and HEAD is not on it
#    (a branch: everything the branch changed);
#  - otherwise HEAD's first parent (a fresh clone of the main line: the last commit; for a
#    merge commit that is everything the merge brought in);
# and the files git does not track yet. A clone without history checks nothing and says so.
# engine_bridge/ (the v8 library's C-style names) and third_party/ are left out.
#
# What fails: a new name that breaks the rule: declared on a line the change adds, and found
# on none of the lines the change removes. The names that were there before are old style
# that the change did not write: on a line the change only moves (a moved file, a split
# header), on a line it rewrites for another reason (a parameter added beside old ones) or on
# a line it leaves alone, they are reported as warnings. So touching old code never fails,
# while every name a change brings in follows the rule. Renames are followed (git diff -M),
# so a moved file counts only its changed lines.
#
# clang-tidy reads the compile commands of build/test ($NAMES_TREE), which the configure step
# writes; no header is generated, and a precompiled header not built yet is read as text, so
# the check needs no build (after the build it runs faster). A file whose new lines are only
# includes and comments is not parsed. A header is checked through its own source (one unit
# per header and source), else through a source that includes it (directly or through other
# headers). Files without compile commands (bench/, built only in the optimised tree) are
# skipped; outside a git checkout nothing is checked.
# $NAMES_JOBS clang-tidy processes run at once (default 2); NAMES_VERBOSE=1 lists each warning.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tree="${NAMES_TREE:-$root/build/test}"
jobs="${NAMES_JOBS:-2}"
base="${1:-${NAMES_BASE:-}}"
cd "$root"

if ! command -v clang-tidy >/dev/null; then
  echo "check_names: clang-tidy is missing" >&2
  exit 1
fi
if [ ! -f "$tree/compile_commands.json" ]; then
  echo "check_names: $tree/compile_commands.json is missing (bash scripts/configure_test.sh)" >&2
  exit 1
fi

if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "check_names: not a git checkout; nothing checked"
  exit 0
fi
from=""
upstream="$(git merge-base origin/HEAD HEAD 2>/dev/null || true)"
if [ -n "$base" ]; then
  from="$(git merge-base "$base" HEAD)"
elif [ -n "$upstream" ] && [ "$upstream" != "$(git rev-parse HEAD)" ]; then
  from="$upstream"
elif git rev-parse -q --verify 'HEAD^1' >/dev/null; then
  from="$(git rev-parse 'HEAD^1')"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
paths=('*.h' '*.cpp' ':!engine_bridge/' ':!third_party/')
if [ -n "$from" ]; then
  git diff -M --unified=0 --no-color --no-ext-diff "$from" -- "${paths[@]}" >"$work/diff"
else
  echo "check_names: no history to compare with; only files git does not track are checked"
  : >"$work/diff"
fi
# Files git does not track yet: every line added.
git ls-files --others --exclude-standard -- "${paths[@]}" | while IFS= read -r f; do
  echo "+++ b/$f"
  echo "@@ -0,0 +1 @@"
  sed 's/^/+/' "$f"
done >>"$work/diff"

# added: <file> TAB <line> for each added line whose text the change does not also remove;
# touched: the files with added lines.
awk -v added="$work/added" -v touched="$work/touched" -v gone="$work/removed" '
  function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
  /^\+\+\+ / { file = substr($0, 7); if ($0 == "+++ /dev/null") file = ""; next }
  /^--- / { next }
  /^@@ / {
    split($0, parts, " "); range = substr(parts[3], 2); split(range, nums, ",")
    line = nums[1] + 0; next
  }
  /^\+/ {
    if (file != "") { n++; addFile[n] = file; addLine[n] = line; addText[n] = trim(substr($0, 2)) }
    line++; next
  }
  /^-/ { removed[trim(substr($0, 2))] = 1; print substr($0, 2) > gone; next }
  END {
    for (i = 1; i <= n; i++) {
      if (addText[i] in removed) continue
      print addFile[i] "\t" addLine[i] > added
      # A file whose new lines are only includes and comments declares nothing new.
      if (addText[i] !~ /^(#include .*|\/\/.*|)$/) seen[addFile[i]] = 1
    }
    for (f in seen) print f > touched
    close(added); close(touched); close(gone)
  }' "$work/diff"
touch "$work/added" "$work/touched" "$work/removed"

mkdir "$work/cc"
# A precompiled header that the build has not made yet is left out (its header is read as
# text instead), so the check needs only the configure step.
strip=()
while IFS= read -r pch; do
  [ -f "$pch" ] || strip+=(-e "s| -Xclang -include-pch -Xclang $pch||g")
done < <(grep -o -- '-include-pch -Xclang [^ ]*\.pch' "$tree/compile_commands.json" | sed 's/.* //' | sort -u)
if [ "${#strip[@]}" -gt 0 ]; then
  sed "${strip[@]}" "$tree/compile_commands.json" >"$work/cc/compile_commands.json"
else
  cp "$tree/compile_commands.json" "$work/cc/"
fi
grep -o '"file": *"[^"]*"' "$tree/compile_commands.json" | sed 's/.*"file": *"//; s/"$//' | sort -u >"$work/units"
unit_of() { grep -qxF "$root/$1" "$work/units" && echo "$root/$1"; }
git ls-files -- '*.h' '*.cpp' >"$work/sources"
# The files that include <header> (a path from the root): by that path, by the path from
# tests/ (the tests' include folder), or by its name from beside it.
includers() {
  local h="$1" dir
  dir="$(dirname "$h")/"
  {
    xargs -a "$work/sources" grep -lF -e "#include \"$h\"" -e "#include \"${h#tests/}\"" 2>/dev/null || true
    grep "^$dir[^/]*$" "$work/sources" | xargs -r grep -lF -e "#include \"$(basename "$h")\"" 2>/dev/null || true
  } | sort -u
}
# A unit of the build that sees <header>: its own source, else a source that includes it,
# directly or through up to seven other headers.
unit_seeing() {
  local own frontier next h i
  own="$(unit_of "${1%.h}.cpp" || true)"
  [ -n "$own" ] && { echo "$own"; return; }
  frontier="$1"
  for i in 1 2 3 4 5 6 7 8; do
    next=""
    for h in $frontier; do
      for f in $(includers "$h"); do
        if [ "${f%.cpp}" != "$f" ]; then
          own="$(unit_of "$f" || true)"
          [ -n "$own" ] && { echo "$own"; return; }
        else
          next="$next $f"
        fi
      done
    done
    frontier="$next"
    [ -n "$frontier" ] || return 0
  done
}

: >"$work/tus"
: >"$work/skipped"
while IFS= read -r f; do
  [ -f "$f" ] || continue
  case "$f" in
    *.cpp) unit_of "$f" >>"$work/tus" || echo "$f" >>"$work/skipped" ;;
    *.h)
      own="$(unit_seeing "$f")"
      if [ -n "$own" ]; then echo "$own" >>"$work/tus"; else echo "$f" >>"$work/skipped"; fi
      ;;
  esac
done <"$work/touched"
sort -u -o "$work/tus" "$work/tus"

count="$(wc -l <"$work/tus")"
echo "check_names: $(wc -l <"$work/touched") touched files since ${from:0:12} ($count units to parse)"
if [ -s "$work/skipped" ]; then
  echo "check_names: no compile commands, not checked: $(tr '\n' ' ' <"$work/skipped")"
fi
[ "$count" -gt 0 ] || exit 0

# The touched headers, as the header filter of clang-tidy.
filter="$({ grep '\.h$' "$work/touched" || true; } | sed 's/[.[\*^$+?(){}|]/\\&/g' | tr '\n' '|' | sed 's/|$//')"
filter="^$root/(${filter:-\$^})\$"
# One output file per unit, so that parallel runs never mix their lines.
mkdir "$work/out"
xargs -a "$work/tus" -P "$jobs" -I{} sh -c \
  'clang-tidy -p "$0" --quiet --header-filter="$1" "$2" >"$3/out/$(echo "$2" | tr / _)" 2>&1 || echo "$2" >>"$3/failed"' \
  "$work/cc" "$filter" {} "$work"
cat "$work"/out/* >"$work/tidy"
if grep -q ': error: ' "$work/tidy"; then
  grep ': error: ' "$work/tidy" | sort -u >&2
  echo "check_names: clang-tidy could not parse a touched file" >&2
  exit 1
fi
if [ -s "$work/failed" ]; then
  cat "$work/tidy" >&2
  echo "check_names: clang-tidy failed on $(tr '\n' ' ' <"$work/failed")" >&2
  exit 1
fi

# Each finding once; a name on an added line that no removed line holds fails, the others
# are warnings.
{ grep 'warning: .*\[readability-identifier-naming\]' "$work/tidy" || true; } | sed "s|^$root/||" | sort -u |
  awk -F: 'FNR == NR { touched[$0] = 1; next } $1 in touched' "$work/touched" - >"$work/found"
awk -F'\t' -v errors="$work/errors" -v olds="$work/olds" '
  FNR == NR { isNew[$1 ":" $2] = 1; next }
  { split($0, at, ":"); key = at[1] ":" at[2]
    if (key in isNew) print > errors; else print > olds }
  END { close(errors); close(olds) }' "$work/added" "$work/found"
touch "$work/errors" "$work/olds"
: >"$work/new"
while IFS= read -r finding; do
  name="${finding##*invalid case style for }"
  name="${name#*\'}"
  name="${name%%\'*}"
  if grep -qw -e "$name" "$work/removed"; then echo "$finding" >>"$work/olds"; else echo "$finding" >>"$work/new"; fi
done <"$work/errors"
mv "$work/new" "$work/errors"
if [ -s "$work/olds" ]; then
  echo "check_names: warning: $(wc -l <"$work/olds") old-style names in the touched files that were there before"
  if [ "${NAMES_VERBOSE:-0}" = 1 ]; then sed 's/^/  /' "$work/olds"; fi
fi
if [ -s "$work/errors" ]; then
  sed 's/^/  /' "$work/errors" >&2
  echo "check_names: $(wc -l <"$work/errors") names that the change brings in break the naming rule (.clang-tidy)" >&2
  exit 1
fi
echo "check_names: the names the change writes follow the rule"
