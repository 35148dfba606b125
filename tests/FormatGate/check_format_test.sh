#!/usr/bin/env bash
# The format gate names a planted off-format file and only it, and passes a folder that follows
# the layout; outside a git checkout it looks at every source below the folder but build trees.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
check="$repo/scripts/check-format.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $1"; exit 1; }

cp "$repo/.clang-format" "$scratch/"
mkdir -p "$scratch/lib" "$scratch/build/gen"
printf 'int twice(int value)\n{\n    return 2 * value;\n}\n' >"$scratch/lib/good.cpp"
printf 'int  half( int value ) { return value/2; }\n' >"$scratch/lib/bad.cpp"
printf 'int  generated( ) ;\n' >"$scratch/build/gen/ignored.h"

out=$(bash "$check" "$scratch" 2>&1)
status=$?
[ "$status" = 1 ] || fail "status $status for a folder with an off-format file: $out"
grep -q '^  ./lib/bad.cpp$' <<<"$out" || fail "the off-format file is not named: $out"
grep -q 'good.cpp' <<<"$out" && fail "a file that follows the layout is named: $out"
grep -q 'ignored.h' <<<"$out" && fail "a file in a build tree is named: $out"
grep -q '1 of 2 files' <<<"$out" || fail "the count is not 1 of 2: $out"

rm "$scratch/lib/bad.cpp"
out=$(bash "$check" "$scratch" 2>&1) || fail "a folder that follows the layout fails: $out"
echo "passed"
