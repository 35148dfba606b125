#!/usr/bin/env bash
# Fails, naming each, when a C or C++ source under the given folder (the checkout by default) is
# not as .clang-format lays it out. The sources are the ones git tracks; outside a git checkout,
# every .c/.h/.cpp/.hpp/.cc/.cxx file below the folder except build trees. Fixing: clang-format-14 -i.
set -uo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
formatter=${CLANG_FORMAT:-clang-format-14}
command -v "$formatter" >/dev/null 2>&1 || { echo "check-format: $formatter is not installed (scripts/setup.sh installs it)" >&2; exit 2; }
cd "$root" || exit 2

list=$(mktemp)
trap 'rm -f "$list"' EXIT
if git rev-parse --show-toplevel >/dev/null 2>&1 && [ "$(git rev-parse --show-toplevel)" = "$(pwd -P)" ]; then
  git ls-files -z -- '*.c' '*.h' '*.cpp' '*.hpp' '*.cc' '*.cxx' >"$list"
else
  find . -path ./build -prune -o -type f \( -name '*.c' -o -name '*.h' -o -name '*.cpp' -o -name '*.hpp' \
    -o -name '*.cc' -o -name '*.cxx' \) -print0 >"$list"
fi

count=$(tr -cd '\0' <"$list" | wc -c)
# One formatter run for many files at a time; a file it would change makes it print an error that
# names the file. Each run's lines are written whole (line-buffered), so runs side by side do not
# mix their lines.
off=$(xargs -0 -n 64 -P "$(nproc)" sh -c \
  '"$0" --dry-run --Werror "$@" 2>&1 | grep --line-buffered ": error: code should be clang-formatted"' \
  "$formatter" <"$list" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$off" ]; then
  echo "check-format: $(wc -l <<<"$off") of $count files are not laid out as .clang-format says (clang-format-14 -i fixes them):"
  sed 's/^/  /' <<<"$off"
  exit 1
fi
echo "check-format: all $count files follow .clang-format"
