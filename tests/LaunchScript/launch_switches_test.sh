#!/usr/bin/env bash
# scripts/launch.sh tells where the program runs and logs unless the program only prints: only
# telvane's own printing switches (matched as the program matches them) and their settings skip
# that; "--help", "--version", a word a Qt option takes as its value and a switch of another case
# start the program as usual. Its help lists every switch of the program's option table: the
# usage the program prints, and after it the rest.
# Usage: launch_switches_test.sh <launch.sh> <telvane> <CommandLineTranslator.cpp>
set -uo pipefail
launch=$1
telvane=$2
table=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL $1" >&2
  failures=$((failures + 1))
}

# A stand-in that only says it ran: which words started it is all that matters here.
fake="$scratch/telvane"
printf '#!/bin/sh\necho "ran with: $*" >&2\n' >"$fake"
chmod +x "$fake"
run() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen HOME="$scratch" XDG_STATE_HOME= \
  bash "$launch" "$@" 2>&1; }

# name | arguments | told where it runs (1) | the rest of the switches listed (1)
while IFS='|' read -r name arguments told listed; do
  [ -n "$name" ] || continue
  read -r -a words <<<"$arguments"
  out=$(run "$fake" "${words[@]}")
  [[ "$out" == *"ran with: $arguments"* ]] || fail "$name: the program was not started with its words: $out"
  if [ "$told" = 1 ]; then
    [[ "$out" == *"launch.sh: starting $fake on the Qt platform offscreen"* &&
       "$out" == *"its log is $scratch/.local/state/Tavix/telvane/tl.log;"* ]] ||
      fail "$name: not told where it runs and logs: $out"
  else
    [[ "$out" != *"launch.sh: starting"* ]] || fail "$name: a printing start was told where it runs: $out"
  fi
  if [ "$listed" = 1 ]; then
    [[ "$out" == *"besides these, telvane takes:"* ]] || fail "$name: the rest of the switches not listed: $out"
  else
    [[ "$out" != *"besides these"* ]] || fail "$name: switches listed: $out"
  fi
done <<'ROWS'
double-dash help|--help|1|0
double-dash version|--version|1|0
other case|-HELP|1|0
help|-help|0|1
h|-h|0|1
question mark|-?|0|1
version|-ver|0|0
version wins over help|-h -v|0|0
help setting|Telvane.Program.Print.Help=TRUE|0|1
dashed version setting|-Telvane.Program.Print.Version=1|0|0
help setting off|Telvane.Program.Print.Help=0|1|0
a Qt title|-title -h|1|0
a Qt title, double dash|--title -help|1|0
help after a Qt title|-title main -help|0|1
ROWS

# The real program's help: its usage and the rest name every alias of its option table.
help=$(env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 HOME="$scratch" bash "$launch" "$telvane" -help 2>&1)
status=$?
[ "$status" = 0 ] || fail "launch.sh telvane -help ended with $status: $help"
[[ "$help" == "Usage: $telvane"* ]] || fail "the program's usage does not come first: $help"
aliases=$(grep -o 'addCommandLineEntry({[^}]*{[^}]*}' "$table" | sed 's/.*{//' | grep -o '"[^"]*"' | tr -d '"')
[ "$(wc -l <<<"$aliases")" -ge 16 ] || fail "the option table was not read from $table: $aliases"
while read -r alias; do
  grep -q -F -w -e "$alias" <<<"$help" || fail "the help does not name $alias"
done <<<"$aliases"
[ "$failures" = 0 ] && echo "launch.sh: $(grep -c . <<<"$aliases") switches listed; printing switches told apart"
exit $((failures > 0))
