#!/usr/bin/env bash
# The naming check of the test command (scripts/check_names.sh) over a small repository of
# its own: a name that the last commit brings in and that breaks the rule fails the check; an
# old name on a line the commit rewrites, moves or leaves alone is a warning; a commit of
# includes only is not parsed. check_names_test.sh <source root> <work folder>.
set -euo pipefail
src="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work/repo/scripts" "$work/repo/build"
cp "$src/scripts/check_names.sh" "$work/repo/scripts/"
cp "$src/.clang-tidy" "$work/repo/"
cd "$work/repo"
git init -q
git config user.email check@localhost
git config user.name check
cat >unit.cpp <<'CPP'
int Old(int old_name) { return old_name; }
int Kept(int other_name) { return other_name; }
CPP
echo '// other' >other.cpp
for f in unit other; do
  printf '{"directory": "%s", "command": "clang++ -std=c++20 -c %s/%s.cpp", "file": "%s/%s.cpp"}\n' \
    "$PWD" "$PWD" "$f" "$PWD" "$f"
done | paste -sd, | sed 's/^/[/; s/$/]/' >build/compile_commands.json
git add unit.cpp other.cpp scripts .clang-tidy
git commit -qm base
base="$(git rev-parse HEAD)"

failures=0
# check <case> <expected exit: 0 or 1> <text the output must hold> <change: a shell command>
check() {
  git reset -q --hard "$base"
  bash -c "$4"
  git add -A unit.cpp other.cpp
  git commit -qm "$1"
  local out status=0
  out="$(NAMES_TREE="$PWD/build" bash scripts/check_names.sh 2>&1)" || status=$?
  if [ "$status" != "$2" ] || ! grep -qF -- "$3" <<<"$out"; then
    echo "FAILED: $1: exit $status (expected $2), output without \"$3\":"
    echo "$out"
    failures=$((failures + 1))
  fi
}
check "a new snake_case parameter" 1 "parameter 'new_name'" \
  "echo 'int Added(int new_name) { return new_name; }' >>unit.cpp"
check "a new private member with the old prefix" 1 "private member '_count'" \
  "echo 'class TCounter { int _count = 0; public: int Count() const { return _count; } };' >>unit.cpp"
check "new names that follow the rule" 0 "the names the change writes follow the rule" \
  "echo 'struct TRow { int Width; }; struct TCase { const char* text; }; constexpr int kLimit = 3;' >>unit.cpp"
check "an old name on a rewritten line" 0 "2 old-style names in the touched files that were there before" \
  "sed -i 's/int Old(int old_name)/int Old(int old_name, int extra)/' unit.cpp"
check "an old line moved to another file" 0 "1 old-style names in the touched files that were there before" \
  "sed -i '/Kept/d' unit.cpp; echo 'int Kept(int other_name) { return other_name; } int Next(int at);' >>other.cpp"
check "includes only" 0 "(0 units to parse)" \
  "echo '#include <string>' >>other.cpp"
[ "$failures" = 0 ] || exit 1
echo "check_names: every case as expected"
