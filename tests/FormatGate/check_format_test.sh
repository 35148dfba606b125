#!/usr/bin/env bash
# The format gate names a planted off-format file and only it, and passes a folder that follows
# the layout; outside a git checkout it looks at every source below the folder but build trees. A
# style file the formatter cannot read (broken, an unknown key, missing) fails it with status 2,
# naming the file, where the formatter would judge by its own default style instead.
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

# case|what the style file holds ("-" for none)|what the gate says
while IFS='|' read -r name style said; do
  if [ "$style" = - ]; then
    rm -f "$scratch/.clang-format"
  else
    printf '%b' "$style" >"$scratch/.clang-format"
  fi
  out=$(bash "$check" "$scratch" 2>&1)
  status=$?
  [ "$status" = 2 ] || fail "$name: status $status: $out"
  grep -q -F -- "$said" <<<"$out" || fail "$name: the gate does not say \"$said\": $out"
done <<CASES
broken|BasedOnStyle: LLVM\nIndentWidth: [4\n|cannot read the style file $scratch/.clang-format
unknown key|BasedOnStyle: LLVM\nIndentWidthz: 4\n|cannot read the style file $scratch/.clang-format
missing|-|no style file $scratch/.clang-format
CASES

# A folder's own style file below the top that cannot be read is named too.
cp "$repo/.clang-format" "$scratch/"
printf 'BasedOnStyle: LLVM\nIndentWidth: [4\n' >"$scratch/lib/.clang-format"
out=$(bash "$check" "$scratch" 2>&1)
status=$?
[ "$status" = 2 ] || fail "a folder's broken style file: status $status: $out"
grep -q -F "/lib/.clang-format" <<<"$out" || fail "the folder's broken style file is not named: $out"
echo "passed"
