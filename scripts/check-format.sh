#!/usr/bin/env bash
# Fails, naming each, when a C or C++ source under the given folder (the checkout by default) is
# not as .clang-format lays it out. The sources are the ones git tracks; outside a git checkout,
# every .c/.h/.cpp/.hpp/.cc/.cxx file below the folder except build trees. Fixing: clang-format-14 -i.
# A style file that is missing or that the formatter cannot read fails the check too (status 2):
# the formatter would lay the files out in its own default style instead and judge them by that.
set -uo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
formatter=${CLANG_FORMAT:-clang-format-14}
command -v "$formatter" >/dev/null 2>&1 || { echo "check-format: $formatter is not installed (scripts/setup.sh installs it)" >&2; exit 2; }
cd "$root" || exit 2
style="$root/.clang-format"
if [ ! -f "$style" ]; then
  echo "check-format: no style file $style" >&2
  exit 2
fi
if ! reason=$("$formatter" --dump-config --style="file:$style" 2>&1 >/dev/null) || [ -n "$reason" ]; then
  echo "check-format: $formatter cannot read the style file $style:" >&2
  echo "$reason" >&2
  exit 2
fi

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
# A style file of a folder below that cannot be read is named as well.
found=$(xargs -0 -n 64 -P "$(nproc)" sh -c \
  '"$0" --dry-run --Werror "$@" 2>&1 | grep --line-buffered -E ": error: code should be clang-formatted|^Error reading "' \
  "$formatter" <"$list")
unreadable=$(sed -n 's/^Error reading \(.*\)$/\1/p' <<<"$found" | sort -u)
if [ -n "$unreadable" ]; then
  echo "check-format: $formatter cannot read a style file:" >&2
  sed 's/^/  /' <<<"$unreadable" >&2
  exit 2
fi
off=$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$found" | sort -u)
if [ -n "$off" ]; then
  echo "check-format: $(wc -l <<<"$off") of $count files are not laid out as .clang-format says (clang-format-14 -i fixes them):"
  sed 's/^/  /' <<<"$off"
  exit 1
fi
echo "check-format: all $count files follow .clang-format"
