#!/usr/bin/env bash
# The telvane program on an X display with a window manager, connected to a sender simulator that
# never sends a sync pulse, while that sender process is stopped (SIGSTOP keeps its sockets open
# and answers nothing). One start of the program a case:
#   error       the warning comes within the warning time and a check period or two, the error
#               within the error time and as much, and the program then ends the session itself;
#               the main window closes and the program ends with status 0, the sender still stopped;
#   disconnect  after the warning, Disconnect from the Connection menu (the menu opens: the window
#               answers) ends the session in under a second;
#   at-once     Disconnect right after the stop, before any warning, ends it in under a second too
#               (the sender is still asked to close its context, but not waited for long), and the
#               window answers again at once;
#   window-close the display window's close request right after the stop ends the session as
#               quickly.
# In every case the program ends within a few seconds of its main window closing, though the
# stopped sender never acknowledges the close of a connection.
# Usage: StoppedSenderProgramTest.sh <telvane> <senderSimulatorProcess> <windowCloser> <artefacts folder>
set -uo pipefail
telvane=$1
simulator=$2
closer=$3
artefacts=$4/stopped-sender
bound=120
warning_ms=2000
error_ms=9000

for tool in xdotool xwininfo xprop ffmpeg python3 openssl; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"; exit 0; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/telvane-stopped-sender.XXXXXX")
pid=
simpid=
stop_simulator() {
  [ -n "$simpid" ] || return 0
  kill -CONT "$simpid" 2>/dev/null
  exec 3>&-
  kill "$simpid" 2>/dev/null
  wait "$simpid" 2>/dev/null
  simpid=
}
cleanup() {
  [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null
  stop_simulator
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL ($case): $1" >&2
  [ -f "${log:-}" ] && cp "$log" "$artefacts/$case.log" && tail -20 "$log" >&2
  [ -f "$scratch/stderr" ] && tail -5 "$scratch/stderr" >&2
  screen_at_failure
  exit 1
}
case=setup

here=$(dirname "${BASH_SOURCE[0]}")
director_tests=$here/../../director/tests
. "$director_tests/ProgramHome.sh"
. "$director_tests/SenderPki.sh"
. "$director_tests/FindWindows.sh"
. "$director_tests/PersonSteps.sh"
make_sender_pki "$scratch" || fail "no test CA and sender certificate"
title=$("$telvane" -version 2>&1 | sed -n '1s/ - .*//p')

now_ms() { echo $(($(date +%s%N) / 1000000)); }
count() { grep -c -F -- "$1" "$log" 2>/dev/null; }
display_window() { [ -n "$(find_windows --onlyvisible --maxdepth 2 --name "127\.0\.0\.1 - [0-9]+ fps" | head -1)" ]; }
no_display_window() { ! display_window; }
main_found() { main=$(find_windows --name "^${title}\$" | head -1); [ -n "$main" ]; }
main_viewable() { xwininfo -id "$main" 2>/dev/null | grep -q "Map State: IsViewable"; }
bring_main() {
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || xdotool windowactivate "$main" >/dev/null 2>&1
  until_true "the main window in front" main_viewable
}
more_lines() { [ "$(count "$1")" -gt "$2" ]; }
# within <what> <limit ms> <line>: waits for the line, at most the limit after $t0; the time taken
# goes to $took.
within() {
  local what=$1 limit=$2 line=$3
  until logged "$line"; do
    [ $(($(now_ms) - t0)) -le "$limit" ] || fail "no $what within $limit ms"
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for $what"
    sleep 0.05
  done
  took=$(($(now_ms) - t0))
}

# start_case <name>: a fresh simulator (no desktop, so no image updates and no pulses) and the
# program, connected from a connection file; the program's home is emptied first.
start_case() {
  case=$1
  rm -rf "$scratch/home" "$scratch/state" "$scratch/config" "$scratch/data"
  . "$director_tests/ProgramHome.sh"
  rm -f "$scratch/simulator.in"
  mkfifo "$scratch/simulator.in"
  # A session of its own: in the script's process group, whose members' parents all lie outside
  # this session's group, a stopped member would have the kernel hang up the whole group as soon as
  # any member ends.
  setsid "$simulator" --sender-id stopped-sender --password secret --ca "$scratch/ca.pem" \
    --cert "$scratch/sender.pem" --key "$scratch/sender.key" \
    <"$scratch/simulator.in" >"$scratch/simulator.out" 2>"$scratch/simulator.err" &
  simpid=$!
  exec 3>"$scratch/simulator.in"
  until_true "the simulator" grep -q '^ready' "$scratch/simulator.out"
  local port
  port=$(sed -n 's/^ssl .* -p \([0-9][0-9]*\).*/\1/p' "$scratch/simulator.out" | head -1)
  [ -n "$port" ] || fail "no port in the simulator's proxies: $(cat "$scratch/simulator.out")"
  cat >"$scratch/sender.telvane" <<CONNECTION
Telvane.Session.0.IsConnectOnStartup=1
Telvane.Session.0.Hostname=127.0.0.1:$port
Telvane.Session.0.Username=tester
Telvane.Session.0.Password=secret
Telvane.Session.0.PasswordFormat=Clear
CONNECTION
  "$telvane" Telvane.Log.Level=DEBUG "Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem" \
    Telvane.Network.Timeout.Warning=$warning_ms Telvane.Network.Timeout.Error=$error_ms \
    "$scratch/sender.telvane" 2>"$scratch/stderr" &
  pid=$!
  until_true "the main window" logged "The main window is shown"
  until_true "a main window titled \"$title\"" main_found
  until_true "the display window" display_window
  until_true "the connection monitors" logged "Starting Connection Status Monitors"
}
# The error box of the session's end bears the program's name; Return closes it, as a person
# would before closing the main window.
box_window() { find_windows --onlyvisible --name "^${title}\$" | grep -v -x "$main" | head -1; }
box_on_screen() { [ -n "$(box_window)" ]; }
dismiss_error() {
  until_true "an error box" logged "ErrorHandler::displayMessage - error $1 shown"
  until_true "the error box on screen" box_on_screen
  xdotool windowactivate --sync "$(box_window)" >/dev/null 2>&1
  xdotool key Return
  until_true "the error box closed by Return" logged "ErrorHandler::displayMessage - error $1 closed"
}
stop_sender() {
  kill -STOP "$simpid" || fail "could not stop the simulator"
  t0=$(now_ms)
}
# disconnect_from_menu <limit ms>: Disconnect from the main window's Connection menu; the session
# must be over (its end logged, its window gone) within the limit after the key.
disconnect_from_menu() {
  local limit=$1 ends lines
  ends=$(count "Disconnected from 127.0.0.1")
  bring_main
  lines=$(count "MacMenuBar - the Connection menu opens")
  xdotool key alt+c
  until_true "the Connection menu" more_lines "MacMenuBar - the Connection menu opens" "$lines"
  t0=$(now_ms)
  xdotool key d
  until more_lines "Disconnected from 127.0.0.1" "$ends"; do
    [ $(($(now_ms) - t0)) -le "$limit" ] || fail "Disconnect did not end the session within $limit ms"
    sleep 0.02
  done
  echo "$case: Disconnect ended the session $(($(now_ms) - t0)) ms after the key"
  until_true "the display window to go" no_display_window
}
# end_program <limit>: the main window closes and the program ends with status 0 within the
# limit, in s.
end_program() {
  local limit=$1 status
  "$closer" "$title" "$bound" || fail "could not close the main window"
  t0=$(now_ms)
  while kill -0 "$pid" 2>/dev/null && [ $(($(now_ms) - t0)) -le $((limit * 1000)) ]; do
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end within $limit s of its window closing"
  wait "$pid"
  status=$?
  pid=
  [ "$status" = 0 ] || fail "status $status: $(tail -5 "$scratch/stderr")"
  echo "$case: the program ended $(($(now_ms) - t0)) ms after its main window closed"
  cp "$log" "$artefacts/$case.log"
  stop_simulator
}

start_case error
stop_sender
within "warning" $((warning_ms + 3500)) "is late; the connection may be lost"
echo "error: the warning came $took ms after the stop"
within "error" $((error_ms + 3500)) "CONNECTION_STATUS_ERROR (127.0.0.1)"
[ "$took" -ge $((error_ms - 1000)) ] || fail "the error came $took ms after the stop, before the error time"
echo "error: the error came $took ms after the stop"
until_true "the program's own disconnect" logged "Disconnected from 127.0.0.1"
until_true "the display window to go" no_display_window
shot error-disconnected
dismiss_error 0
end_program 6

start_case disconnect
stop_sender
within "warning" $((warning_ms + 3500)) "is late; the connection may be lost"
disconnect_from_menu 1000
shot disconnect-disconnected
end_program 6

# Not yet judged late, the sender is still asked to close its context, and given only a moment to
# answer.
start_case at-once
stop_sender
disconnect_from_menu 1000
# The window answers: its Connection menu opens again.
lines=$(count "MacMenuBar - the Connection menu opens")
bring_main
xdotool key alt+c
until_true "the Connection menu after the disconnect" more_lines "MacMenuBar - the Connection menu opens" "$lines"
xdotool key Escape
end_program 6

# The display window's close button (the window manager's close request) disconnects at once,
# as Disconnect does.
start_case window-close
stop_sender
display=$(find_windows --onlyvisible --maxdepth 2 --name "127\.0\.0\.1 - [0-9]+ fps" | head -1)
"$closer" "$(xdotool getwindowname "$display")" "$bound" || fail "could not close the display window"
within "the session's end" 1000 "Disconnected from 127.0.0.1"
echo "$case: closing the display window ended the session $took ms after the stop"
until_true "the display window to go" no_display_window
end_program 6
echo "passed"
