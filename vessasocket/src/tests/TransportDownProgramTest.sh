#!/usr/bin/env bash
# The telvane program on an X display with a window manager while the reliable-UDP transport
# cannot start (a preloaded stand-in makes vessaInitialize fail): the program still comes up, its
# log names the failed start once, the accelerated transport is switched off, and a connection
# file's session connects to a sender simulator over TLS and shows its display window. Closing
# the main window then ends the program with status 0.
# Usage: TransportDownProgramTest.sh <telvane> <senderSimulatorProcess> <windowCloser>
#        <start-failure library> <artefacts folder>
set -uo pipefail
telvane=$1
simulator=$2
closer=$3
failure=$4
artefacts=$5/transport-down
bound=120

for tool in xdotool xwininfo xprop ffmpeg python3 openssl; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/telvane-transport-down.XXXXXX")
pid=
simpid=
cleanup() {
  [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null
  if [ -n "$simpid" ]; then
    exec 3>&-
    kill "$simpid" 2>/dev/null
    wait "$simpid" 2>/dev/null
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $1" >&2
  [ -f "${log:-}" ] && cp "$log" "$artefacts/telvane.log" && tail -20 "$log" >&2
  [ -f "$scratch/stderr" ] && tail -5 "$scratch/stderr" >&2
  screen_at_failure
  exit 1
}

here=$(dirname "${BASH_SOURCE[0]}")
director_tests=$here/../../../receiver/director/tests
. "$director_tests/ProgramHome.sh"
. "$director_tests/SenderPki.sh"
. "$director_tests/FindWindows.sh"
. "$director_tests/PersonSteps.sh"
make_sender_pki "$scratch" || fail "no test CA and sender certificate"
title=$("$telvane" -version 2>&1 | sed -n '1s/ - .*//p')
count() { grep -c -F -- "$1" "$log" 2>/dev/null; }
display_window() { [ -n "$(find_windows --onlyvisible --maxdepth 2 --name "127\.0\.0\.1 - [0-9]+ fps" | head -1)" ]; }
main_found() { main=$(find_windows --name "^${title}\$" | head -1); [ -n "$main" ]; }

mkfifo "$scratch/simulator.in"
"$simulator" --sender-id transport-down --password secret --ca "$scratch/ca.pem" \
  --cert "$scratch/sender.pem" --key "$scratch/sender.key" \
  <"$scratch/simulator.in" >"$scratch/simulator.out" 2>"$scratch/simulator.err" &
simpid=$!
exec 3>"$scratch/simulator.in"
until_true "the simulator" grep -q '^ready' "$scratch/simulator.out"
port=$(sed -n 's/^ssl .* -p \([0-9][0-9]*\).*/\1/p' "$scratch/simulator.out" | head -1)
[ -n "$port" ] || fail "no TLS port in the simulator's proxies: $(cat "$scratch/simulator.out")"
cat >"$scratch/sender.telvane" <<CONNECTION
Telvane.Session.0.IsConnectOnStartup=1
Telvane.Session.0.Hostname=127.0.0.1:$port
Telvane.Session.0.Username=tester
Telvane.Session.0.Password=secret
Telvane.Session.0.PasswordFormat=Clear
CONNECTION

# The stand-in goes in front of the program's libraries; the sanitizers' runtime is linked into
# the program itself, so the order check of a preloaded runtime does not apply.
LD_PRELOAD="$failure${LD_PRELOAD:+:$LD_PRELOAD}" "$telvane" Telvane.Log.Level=DEBUG \
  "Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem" "$scratch/sender.telvane" 2>"$scratch/stderr" &
pid=$!
until_true "the main window" logged "The main window is shown"
until_true "a main window titled \"$title\"" main_found
until_true "the line of the failed start" logged "IceVessaSocket: the transport could not be started: vessaInitialize returned -1"
[ "$(count "IceVessaSocket: the transport could not be started")" = 1 ] || fail "the failed start is not named once"
until_true "the accelerated transport switched off" logged "Error during vessa adapater creation"
until_true "the display window of the session over TLS" display_window
until_true "the connection monitors" logged "Starting Connection Status Monitors"
shot connected-over-tls

# The display window's close ends the session, then the main window's close ends the program.
display=$(find_windows --onlyvisible --maxdepth 2 --name "127\.0\.0\.1 - [0-9]+ fps" | head -1)
"$closer" "$(xdotool getwindowname "$display")" "$bound" || fail "could not close the display window"
until_true "the session's end" logged "Disconnected from 127.0.0.1"
no_display_window() { ! display_window; }
until_true "the display window to go" no_display_window
"$closer" "$title" "$bound" || fail "could not close the main window"
t0=$SECONDS
while kill -0 "$pid" 2>/dev/null && [ $((SECONDS - t0)) -le 20 ]; do
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end within 20 s of its main window closing"
wait "$pid"
status=$?
pid=
[ "$status" = 0 ] || fail "status $status: $(tail -5 "$scratch/stderr")"
cp "$log" "$artefacts/telvane.log"
echo "passed"
