#!/usr/bin/env bash
# The telvane program on an X display with a window manager, connected to the sender simulator,
# along one road: a connect with sign-in, a legacy session with a small desktop (pictures, a
# pointer move and a key into the display window), the person's Disconnect from the Connection
# menu, the main window's close.
#   survey FILE N the road with a sender that never stops; FILE gets every operation the program
#                 called on the simulator (as the simulator names them, in the order of its first
#                 call), one a line, but those of the known faults below; fails unless they
#                 are N, the rows made.
#   row K FILE    the road again, the simulator told to stop itself (SIGSTOP) at the first call of
#                 the K-th operation of FILE. From the stop on, the program's UI thread answers the
#                 window manager's ping within a second throughout; a second and a half after the
#                 stop the person acts, by K: Disconnect from the menu (K % 3 = 1), the display
#                 window's close (K % 3 = 2) or nothing (K % 3 = 0), either of the first two ending
#                 the session within a second when a session is shown; every step of the road left
#                 (Disconnect among them) keeps its bound; the main window's close asks its question
#                 within a second when a session is there, and its answer (or the close) ends the
#                 program within 5 s, less than the error time, with status 0 and no sanitizer line.
. "$TELVANE_PROGRAM_KIT/Kit.sh"
require_tools xdotool xwininfo xprop python3 openssl
mode=${1:?survey or row}
kit_start "held-sender-$mode${3:+-$3}" held-sender
warning_ms=2000
# A call left to its time-out lasts the error time, longer than the program's end may take: a step
# that waits for the stopped sender after the person's close fails the end's bound every time.
error_ms=6000
end_s=5
make_sender_pki "$scratch" || fail "no test CA and sender certificate"
kit_log_stamps=1

# Operations whose hold still finds a fault in the program, each with the fault: the survey leaves
# them out of the table's rows until the fault is mended. None is known now.
declare -A known_faults=()

case $mode in
survey)
  operations_file=$2
  rows=$3
  ;;
row)
  row=$3
  operations_file=$2
  [ -s "$operations_file" ] || fail "no operations surveyed in $operations_file"
  operation=$(sed -n "${row}p" "$operations_file")
  [ -n "$operation" ] || fail "the survey of $operations_file has no operation $row"
  fail_context="$row $operation"
  case $((row % 3)) in
  1) action=disconnect ;;
  2) action=window-close ;;
  0) action=none ;;
  esac
  ;;
*) fail "no mode $mode" ;;
esac

on_failure() {
  [ -z "${simpid:-}" ] || cp "$scratch/simulator.out" "$artefacts/$kit_name.simulator.out" 2>/dev/null
  if [ -n "${pinger:-}" ]; then
    kill -TERM "$pinger" 2>/dev/null
    wait "$pinger" 2>/dev/null
    echo "$kit_name: the ping: $(tail -1 "$scratch/ping.out" 2>/dev/null)" >&2
  fi
}

start_sender simulator setsid "$simulator" --sender-id held-sender --password secret --ca "$scratch/ca.pem" \
  --cert "$scratch/sender.pem" --key "$scratch/sender.key" --desktop 64 48
simpid=${sender_pid[simulator]}
if [ "$mode" = row ]; then
  tell simulator "hold $operation"
  until_true "the simulator to hold $operation" said simulator "holding $operation"
fi
connection_file "$scratch/sender.telvane" "127.0.0.1:$(sender_port simulator ssl)"

# The window manager's ping to the main window every 100 ms (wm-ping.py), from when the event loop
# runs until the main window's close; a row judges it from the stop on.
pinger=
start_pinger() {
  python3 "$kit/wm-ping.py" "$main" >"$scratch/ping.out" &
  pinger=$!
  track "$pinger"
  until_true "the ping to start" grep -q "^pinging" "$scratch/ping.out"
}
stop_pinger() {
  local longest
  kill -TERM "$pinger"
  wait "$pinger"
  untrack "$pinger"
  pinger=
  longest=$(sed -n 's/^longest \([0-9]*\) .*/\1/p' "$scratch/ping.out")
  echo "$kit_name: the ping: $(tail -1 "$scratch/ping.out")"
  [ -n "$longest" ] || fail "the ping printed nothing"
  [ "$mode" = survey ] || [ "$longest" -le 1000 ] || fail "the UI thread left a ping unanswered for $longest ms ($(tail -1 "$scratch/ping.out"))"
}

held=
held_at=
sender_stopped() { [ "$(awk '{print $3}' "/proc/$simpid/stat" 2>/dev/null)" = T ]; }
# is_held: the simulator stopped at the row's operation (noted once, with its time).
is_held() {
  [ "$mode" = row ] || return 1
  [ -n "$held" ] && return 0
  said simulator "held $operation" && sender_stopped || return 1
  held=1
  held_at=$(now_ms)
  # The UI thread is judged from the stop on: a loaded machine's start-up (the first window's GL
  # context, a settings save) is no wait for the sender.
  kill -USR1 "$pinger"
  echo "$kit_name: the simulator stopped at $operation"
}
# step <what> <command...>: waits until the command succeeds or the row's hold has stopped the
# simulator (true in both cases).
step() {
  local what=$1
  shift
  until_true "$what" either "$@"
}
either() { is_held || "$@"; }

pulse_arrived() {
  tell simulator operations
  sleep 0.05
  grep "^operations " "$scratch/simulator.out" | tail -1 | grep -q " sync\( \|\$\)"
}
logged_session_end() { logged "Disconnected from 127.0.0.1"; }
display_shown() { display_window; }

start_program Telvane.Log.Level=DEBUG "Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem" \
  Telvane.Network.Timeout.Warning=$warning_ms Telvane.Network.Timeout.Error=$error_ms "$scratch/sender.telvane"
until_true "the main window" logged "The main window is shown"
find_main
# Timed from when the event loop runs: the window is shown before it starts.
wait_ready
start_pinger

# The road up to the person's Disconnect; each step gives way to the row's hold.
road() {
  step "the display window" display_shown
  is_held && return
  step "the connection monitors" logged "Starting Connection Status Monitors"
  is_held && return
  display=$(display_windows | head -1)
  [ -n "$display" ] || fail "no display window"
  activate "$display"
  xdotool mousemove --window "$display" 20 20 mousemove --window "$display" 30 25
  xdotool key a
  step "the key at the sender" grep -q "^input handleDirectKeyInput" "$scratch/simulator.out"
  is_held && return
  # The session's sync pulse comes every half of the error time: the road waits for its first, so
  # that every survey and row calls the same operations.
  step "the first sync pulse at the sender" pulse_arrived
  is_held && return
  disconnect_within 1000
}
# disconnect_within <limit ms>: Disconnect from the Connection menu ends the session within the
# limit of its key.
disconnect_within() {
  local lines
  lines=$(count "Disconnected from 127.0.0.1")
  bring_main
  disconnect_by_menu
  t0=$disconnect_ms
  wait_stamped "$1" "Disconnected from 127.0.0.1" $((lines + 1)) ||
    fail "Disconnect did not end the session within $1 ms${took:+ (it took $took ms)}"
  echo "$kit_name: Disconnect ended the session $took ms after its key"
  until_true "the display window to go" no_display_window
}
# close_display_within <limit ms>: the window manager's close request to the display window ends
# the session within the limit.
close_display_within() {
  local lines
  lines=$(count "Disconnected from 127.0.0.1")
  display=$(display_windows | head -1)
  [ -n "$display" ] || fail "no display window to close"
  t0=$("$closer" --stamp --window "$display" "$bound") || fail "could not close the display window"
  wait_stamped "$1" "Disconnected from 127.0.0.1" $((lines + 1)) ||
    fail "the display window's close did not end the session within $1 ms${took:+ (it took $took ms)}"
  echo "$kit_name: the display window's close ended the session $took ms after the request"
  until_true "the display window to go" no_display_window
}

road
# A call of the person's Disconnect may stop the sender only after the session has ended here.
if [ "$mode" = row ] && [ -z "$held" ]; then
  until is_held || [ $(($(now_ms) - disconnect_ms)) -ge 2000 ]; do sleep 0.1; done
fi
if [ -n "$held" ]; then
  # Left stopped a while first: a call that only the stop holds up comes after it.
  until [ $(($(now_ms) - held_at)) -ge 1500 ]; do sleep 0.1; done
  if display_window && ! logged_session_end; then
    case $action in
    disconnect) disconnect_within 1000 ;;
    window-close) close_display_within 1000 ;;
    esac
  fi
fi
stop_pinger

# The main window's close: a question within a second while a session is there, and the program's
# end within its bound after the answer.
bring_main
t0=$("$closer" --stamp --window "$main" "$bound") || fail "could not close the main window"
# No question comes when no session is there: the program then ends by itself.
until question_shown || ! kill -0 "$pid" 2>/dev/null; do
  [ $(($(now_ms) - t0)) -le $((end_s * 1000)) ] ||
    fail "the main window's close neither asked nor ended the program within $end_s s"
  sleep 0.05
done
if question_shown; then
  asked=$(($(now_ms) - t0))
  [ "$asked" -le 1000 ] || fail "the main window's question came $asked ms after its close"
  echo "$kit_name: the question came $asked ms after the main window's close"
  answer_question Return
  t0=$(now_ms)
fi
wait_program_end "$end_s"
echo "$kit_name: the program ended $(($(now_ms) - t0)) ms after the main window's close or its answer"
! grep -E "Sanitizer|runtime error" "$scratch/stderr" || fail "a sanitizer line"
# A call of the program's own end (the main window's close) may be the one held.
[ "$mode" = survey ] || said simulator "held $operation" || fail "the road never called $operation"
cp "$log" "$artefacts/$kit_name.log"

if [ "$mode" = survey ]; then
  answers() { grep -c "^operations" "$scratch/simulator.out"; }
  asked=$(answers)
  tell simulator operations
  until_true "the simulator's operations" more_than answers "$asked"
  rm -f "$operations_file.new"
  for name in $(sed -n 's/^operations //p' "$scratch/simulator.out" | tail -1); do
    if [ -n "${known_faults[$name]:-}" ]; then
      echo "$kit_name: no row for $name, a known fault: ${known_faults[$name]}"
      continue
    fi
    echo "$name" >>"$operations_file.new"
  done
  mv "$operations_file.new" "$operations_file"
  surveyed=$(wc -l <"$operations_file")
  echo "$kit_name: $surveyed operations: $(tr '\n' ' ' <"$operations_file")"
  [ "$surveyed" = "$rows" ] ||
    fail "the program called $surveyed operations (known faults aside), the table has $rows rows: make them as many"
fi
stop_sender simulator
echo "passed"
