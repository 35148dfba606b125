#!/usr/bin/env bash
# The demo as a person starts it (scripts/demo.sh, where `scripts/run.sh --demo` ends): it starts
# the sender host on a virtual desktop with an xterm and telvane connected to it. The test waits
# until the host has signed telvane in and telvane's display window shows the host's frames, then
# presses Ctrl+C as a terminal does (SIGINT to the demo's process group) and sees the demo end
# everything it started: every process below it at that moment is gone, and its files are kept.
# Usage: DemoProgramTest.sh <demo.sh> <telvane> <wholeRoadSenderHost> <artefacts folder>
# Runs on the display in DISPLAY (run-with-xvfb.sh, then with-window-manager.sh).
set -uo pipefail
demo=$1
telvane=$2
host=$3
artefacts=$4/demo
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bound=90

for tool in xdotool xterm Xvfb openssl; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"; exit 0; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/telvane-demo-test.XXXXXX")
pid=
below=()
cleanup() {
  [ -z "$pid" ] || kill -KILL -- "-$pid" 2>/dev/null
  for process in "${below[@]}"; do kill -KILL "$process" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
folder="$scratch/demo"
fail() {
  echo "FAIL: $1" >&2
  for file in "$scratch/demo.err" "$folder/host.log" "$folder/state/Tavix/telvane/tl.log"; do
    [ -f "$file" ] && cp "$file" "$artefacts/" && { echo "--- $file:"; tail -30 "$file"; } >&2
  done
  exit 1
}

. "$here/../../../receiver/director/tests/ProgramHome.sh"
. "$here/../../../receiver/director/tests/FindWindows.sh"

# descendants <pid>: every process below it, one a line.
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1"); do
    echo "$child"
    descendants "$child"
  done
}

# A process group of its own, as a terminal gives the command it runs in front.
set -m
bash "$demo" "$telvane" "$host" "$folder" Telvane.Log.Level=DEBUG 2>"$scratch/demo.err" &
pid=$!
set +m
until_true "the demo to say what it started" grep -q "to end the demo" "$scratch/demo.err"
for what in "the sender's desktop: the virtual display" "the sender host: process" "telvane: process"; do
  grep -q -F "demo: $what" "$scratch/demo.err" || fail "the demo did not say \"$what\""
done
demo_log="$folder/state/Tavix/telvane/tl.log"
until_true "the sign-in at the sender host" grep -q '^call AuthenticateUserDomainPassword' "$folder/host.out"
until_true "telvane to connect" grep -q -F "[Connect Task] Authenticated to sender Finished" "$demo_log"
until_true "the display window with the host's frames" \
  bash -c "xdotool search --onlyvisible --name '127\.0\.0\.1 - [0-9]+ fps' >/dev/null 2>&1"
grep -q -F "Using internal protocol: Display Stream Client" "$demo_log" ||
  fail "telvane did not take the host's video: $(grep -F 'Using internal protocol' "$demo_log" | tail -1)"

mapfile -t below < <(descendants "$pid")
[ "${#below[@]}" -ge 4 ] || fail "only ${#below[@]} processes below the demo: $(ps -o pid=,args= -p "${below[*]}")"
kill -INT -- "-$pid"
deadline=$((SECONDS + bound))
while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the demo did not end after Ctrl+C"
wait "$pid"
status=$?
pid=
[ "$status" = 130 ] || fail "the demo ended with status $status after Ctrl+C"
grep -q "^demo: ended " "$scratch/demo.err" || fail "the demo did not say what it ended"
left=()
for process in "${below[@]}"; do
  # An ended process whose new parent has not reaped it yet (a container's first process may never
  # reap) is a zombie: it has ended, though kill -0 still finds it.
  state=$(ps -o stat= -p "$process" 2>/dev/null)
  [ -n "$state" ] && [ "${state#Z}" = "$state" ] && left+=("$(ps -o pid=,args= -p "$process")")
done
[ "${#left[@]}" = 0 ] || fail "left running after the demo: ${left[*]}"
[ -f "$demo_log" ] && [ -f "$folder/host.log" ] || fail "the demo's logs were not kept in $folder"
sed -n 's/^demo: //p' "$scratch/demo.err"
echo "passed: ${#below[@]} processes started, all ended"
