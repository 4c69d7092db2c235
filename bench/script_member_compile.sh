#!/usr/bin/env bash
# The compile time of script members. Generates translation units that register N members of
# one kind (methods with arguments, properties with getter and setter, asynchronous methods,
# static functions, or all four kinds together) on one native class through the class
# template of client/marshalling, compiles each for two values of N with the flags of the
# test build, and prints the processor time (user + system, the fastest of ROUNDS compiles)
# and the seconds per member: the difference of the two times over the difference of the
# member counts. The time at N = 0 is the fixed part of a unit that registers script members.
#
#   bash bench/script_member_compile.sh [build-dir]    (default build/test; must be configured)
#
# Settings from the environment: N1, N2 (default 20 and 80 members of each kind), ROUNDS
# (default 3), COMPILERS (default "g++ clang++"; a missing one is skipped), KINDS (default
# "method property async static all").
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/test}"
n1="${N1:-20}"
n2="${N2:-80}"
rounds="${ROUNDS:-3}"
compilers="${COMPILERS:-g++ clang++}"
kinds="${KINDS:-method property async static all}"

# The flags of the test build, taken from the compile command of one unit of the marshalling
# library; its defines and -Werror are left out (clang does not know every warning that the
# build names).
flags="$(grep -F '"command":' "$build/compile_commands.json" 2>/dev/null |
         grep -F 'client/marshalling/member_call.cpp' | head -n 1 | tr ' ' '\n' |
         grep -E '^-(I|O|g|f|W|std=)' | grep -v -x -e '-Werror' | tr '\n' ' ')" || true
if [ -z "$flags" ]; then
  echo "no compile command of the test build under $build (configure it first)" >&2
  exit 1
fi
# This tree's headers come first, whichever tree the build was configured from.
flags="-I$root $flags"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

types=("int32_t" "std::string" "double" "bool" "Variant" "int64_t" "RefPtr<TBenchThing>")
ntypes=${#types[@]}

# The argument list A... of member i (0 to 3 arguments, the types in turns) and its result.
args_of() {
  local i=$1 count=$(($1 % 4)) k out=""
  for ((k = 0; k < count; ++k)); do out+=", ${types[$(((i * 3 + k) % ntypes))]}"; done
  echo "$out"
}
result_of() { echo "${types[$((($1 * 5 + 1) % ntypes))]}"; }
params_of() {
  local i=$1 count=$(($1 % 4)) k out=""
  for ((k = 0; k < count; ++k)); do out+=", const ${types[$(((i * 3 + k) % ntypes))]}& a$k"; done
  echo "$out"
}

member() {
  local kind=$1 i=$2 r a p v
  r="$(result_of "$i")"
  a="$(args_of "$i")"
  p="$(params_of "$i")"
  v="${types[$((i % ntypes))]}"
  case "$kind" in
    method)
      echo "      .Function<$r$a>(\"m$i\", [](Tv8Context*, TBenchThing*$p) { return $r(); }, \"m$i(): any\")" ;;
    async)
      echo "      .Function<$r$a>(\"a$i\", [](Tv8Context*, TBenchThing*$p) { return $r(); }, \"a$i(): Promise<any>\", kAsync)" ;;
    static)
      echo "      .StaticFunction<$r$a>(\"s$i\", [](Tv8Context*$p) { return $r(); }, \"static s$i(): any\")" ;;
    property)
      echo "      .Property<$v>(\"p$i\", [](Tv8Context*, TBenchThing*) { return $v(); },"
      echo "                    [](Tv8Context*, TBenchThing* thing, const $v&) { thing->sets++; }, \"p$i: any\")" ;;
  esac
}

generate() {
  local kind=$1 n=$2 file=$3 i k
  {
    echo '#include "client/marshalling/class_template_of.h"'
    echo 'using namespace velmoran;'
    echo 'class TBenchThing : public Tv8Object { public: int sets = 0; };'
    echo 'void RegisterBenchThing(Tv8Engine& engine) {'
    echo '  engine.AddClass<TBenchThing>("BenchThing")'
    echo '      .New<>([](Tv8Context*, const std::string&, void*) { return New<TBenchThing>(); })'
    for ((i = 0; i < n; ++i)); do
      if [ "$kind" = all ]; then
        for k in method property async static; do member "$k" "$i"; done
      else
        member "$kind" "$i"
      fi
    done
    echo '      ;'
    echo '}'
  } >"$file"
}

# The fastest processor time of the rounds, in seconds.
compile_time() {
  local compiler=$1 file=$2 best="" t r
  for ((r = 0; r < rounds; ++r)); do
    # shellcheck disable=SC2086
    if ! /usr/bin/time -f '%U %S' -o "$work/time" "$compiler" $flags -c "$file" -o "$work/unit.o" \
           >/dev/null 2>"$work/err"; then
      echo "$compiler failed on $file:" >&2
      head -n 40 "$work/err" >&2
      exit 1
    fi
    t="$(tail -n 1 "$work/time")"
    t="$(echo "$t" | awk '{ printf "%.2f", $1 + $2 }')"
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best="$t"; fi
  done
  echo "$best"
}

printf '%-8s %-5s %9s %9s %9s %12s\n' compiler kind "N=0 s" "N=$n1 s" "N=$n2 s" "s per member"
for compiler in $compilers; do
  command -v "$compiler" >/dev/null || { echo "$compiler: not installed, skipped"; continue; }
  generate method 0 "$work/empty.cpp"
  t0="$(compile_time "$compiler" "$work/empty.cpp")"
  for kind in $kinds; do
    generate "$kind" "$n1" "$work/one.cpp"
    generate "$kind" "$n2" "$work/two.cpp"
    ta="$(compile_time "$compiler" "$work/one.cpp")"
    tb="$(compile_time "$compiler" "$work/two.cpp")"
    per=$((n2 - n1))
    [ "$kind" = all ] && per=$((4 * per))
    printf '%-8s %-5s %9s %9s %9s %12s\n' "$compiler" "$kind" "$t0" "$ta" "$tb" \
      "$(awk -v a="$ta" -v b="$tb" -v n="$per" 'BEGIN { printf "%.3f", (b - a) / n }')"
  done
done
