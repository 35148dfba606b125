#!/usr/bin/env bash
# A sender program's --help: it ends with status 0 and lists on standard output exactly the
# options given here, each with its number of values and a line that says what it does; an unknown
# option is refused with status 1 and a reason that points to --help.
# Usage: SenderHelpTest.sh <program> <option>=<number of values>...
set -uo pipefail
program=$1
shift
name=$(basename "$program")
fail() {
  echo "FAIL $name: $1" >&2
  exit 1
}

help=$("$program" --help 2>&1)
status=$?
[ "$status" = 0 ] || fail "--help ended with status $status: $help"
grep -q "^usage: " <<<"$help" || fail "no usage line: $help"
# "  --name VALUE..." a line, the text under it indented further.
listed=$(awk '/^  --/ { print $1 "=" NF - 1 }' <<<"$help" | sort)
expected=$(printf '%s\n' "$@" | sort)
[ "$listed" = "$expected" ] || fail "--help lists
$listed
instead of
$expected"
undescribed=$(awk '/^  --/ { if (name) print name; name = $1; next } /^      [^ ]/ { name = "" } END { if (name) print name }' <<<"$help")
[ -z "$undescribed" ] || fail "options without a description: $undescribed"
# --help is read before anything else: with other options, and with one unknown, it still answers.
"$program" --frobnicate --help >/dev/null 2>&1 || fail "--help after an unknown option did not answer"

refusal=$("$program" --frobnicate 2>&1 >/dev/null)
status=$?
[ "$status" = 1 ] || fail "an unknown option ended with status $status"
grep -q -e "--frobnicate" <<<"$refusal" && grep -q -e "--help" <<<"$refusal" ||
  fail "the refusal of an unknown option does not name it and --help: $refusal"
echo "$name --help lists its $(wc -l <<<"$listed") options"
