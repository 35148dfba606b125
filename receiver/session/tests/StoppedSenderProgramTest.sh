#!/usr/bin/env bash
# The telvane program on an X display with a window manager, connected to a sender simulator that
# never sends a sync pulse, while that sender process is stopped (SIGSTOP keeps its sockets open
# and answers nothing). One start of the program a case:
#   dial        the sender stopped before the program dials it: the menus answer during the dial,
#               and the main window's close stops the dial and ends the program within its bound;
#   error       the warning comes within the warning time and a check period or two, the error
#               within the error time and as much, and the program then ends the session itself;
#               the main window closes and the program ends with status 0, the sender still stopped;
#   disconnect  after the warning, Disconnect from the Connection menu (the menu opens: the window
#               answers) ends the session in under a second;
#   at-once     Disconnect right after the stop, before any warning, ends it in under a second too
#               (the sender is still asked to close its context, but not waited for long), and the
#               window answers again at once;
#   window-close the display window's close request right after the stop ends the session as
#               quickly;
#   mediastream-disconnect, mediastream-window-close: the same two on a MediaStream session with
#               the whole-road sender host (the video extension's MediaStream client), when the
#               host is there; the menus answer afterwards;
#   mediastream-disconnect-late: Disconnect after the warning, while the warning's check for a
#               restarted sender dials the stopped host: the dial ends with the session, in under
#               a second too;
#   prompt-ok, prompt-cancel, prompt-close, prompt-ok-close: the program's own sign-in prompt open
#               when the sender stops. The prompt is application-modal: the main window's menus and
#               its close request reach nothing while it is open. OK, Cancel and the prompt's own
#               close button close it at once and the menus answer; the sign-in's unanswered calls
#               end the connect after the error time each ("Authentication Failed" and its box
#               after OK, an empty status line after Cancel), and the main window's close right
#               after the answer ends the program.
#   copy-disconnect, copy-window-close, copy-main-close: the sender stopped while the program
#               pushes the person's 25 MiB copy to it (xclip puts it on this display's clipboard):
#               Disconnect and the display window's close end the session in under a second, the
#               main window's close asks its question as quickly and its answer ends the program.
#   reconnect-disconnect, reconnect-window-close, reconnect-idle: the sender asks the session to
#               reconnect and stops at a step of the reconnect (its sign-in with the cookie, the
#               opening of its security context): Disconnect finds nothing to end and returns at
#               once, the display window's close hides the window at once, the menus answer, and
#               the main window's close ends the program within its bound; left alone, the
#               reconnect gives the sign-in up after the error time and the session ends;
#   reconnect-dial: the sender stops in the reconnect's tear-down (the close of its security
#               context), so that the reconnect's look for the restarted sender dials the stopped
#               sender: Disconnect finds nothing to end, the menus answer, and the main window's
#               close stops the dial and ends the program;
#   services    the sender stops itself in the connect's "Retrieving Sender Services (TCP)", at its
#               display service's request: no display window yet, and the Connection menu's
#               Disconnect disabled (the session is only connecting); the menus answer, and the
#               main window's close stops the connect and ends the program within its bound;
#   services-error: left alone there, the call's invocation time-out (the error time) fails the
#               step, and after the look for a restarted sender the connect time-out is reported;
#   extensions-disconnect, extensions-window-close, extensions-main-close: the sender stops at
#               the video extension's first call in "Establishing Extension Connections" (the
#               session shown and its window drawn, not yet monitored); Disconnect, the display
#               window's close and the main window's close (after its question) each end the
#               session in under a second, with no failure box;
#   extensions-error: left alone there, the monitors (watching from the start of that step) warn
#               at the warning time and report the error at the error time, and the program's
#               own disconnect ends the session in under a second.
# In every case the program ends within a few seconds of its main window closing, though the
# stopped sender never acknowledges the close of a connection.
. "$TELVANE_PROGRAM_KIT/Kit.sh"
require_tools xdotool xwininfo xprop ffmpeg python3 openssl
kit_start stopped-sender stopped-sender
warning_ms=2000
error_ms=9000
# A sender that stops itself at a call is seen stopped only after the call went out, its "held"
# line read and its process state polled: on a loaded machine a few seconds later. A time-out of
# that call is checked against the error time less this lag.
held_lag_ms=3000
fail_context=setup
make_sender_pki "$scratch" || fail "no test CA and sender certificate"

# Every time below is the program's: from the person's key or the window manager's request to the
# millisecond the awaited line reached the log (the kit's log stamps).
kit_log_stamps=1

# within <what> <limit ms> <line>: waits for the line, at most the limit after $t0; the time taken
# goes to $took.
within() {
  local what=$1 limit=$2 line=$3
  wait_stamped "$limit" "$line" && return
  [ -n "$took" ] && fail "no $what within $limit ms (it came after $took ms)"
  kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for $what"
  fail "no $what within $limit ms"
}

# new_simulator <case>: the case's name, the program's home emptied, and a fresh simulator (no
# desktop, so no image updates and no pulses) that signs in with "secret" only.
new_simulator() {
  case=$1
  fail_context=$1
  rm -rf "$scratch/home" "$scratch/state" "$scratch/config" "$scratch/data"
  program_home "$scratch"
  # A session of its own: in the script's process group, whose members' parents all lie outside
  # this session's group, a stopped member would have the kernel hang up the whole group as soon as
  # any member ends.
  start_sender simulator setsid "$simulator" --sender-id stopped-sender --password secret --ca "$scratch/ca.pem" \
    --cert "$scratch/sender.pem" --key "$scratch/sender.key"
  simpid=${sender_pid[simulator]}
  sender_name=simulator
}
# start_program_on <connection file>: the program, trusting the test CA, with the script's warning
# and error times, connecting from the file.
start_program_on() {
  start_program Telvane.Log.Level=DEBUG "Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem" \
    Telvane.Network.Timeout.Warning=$warning_ms Telvane.Network.Timeout.Error=$error_ms "$1"
}

# start_case <name> [dial]: a fresh simulator (no desktop, so no image updates and no pulses) and
# the program, connected from a connection file; the program's home is emptied first. With "dial"
# the simulator is stopped before the program starts, and the case waits only until the dial has
# begun.
start_case() {
  new_simulator "$1"
  connection_file "$scratch/sender.telvane" "127.0.0.1:$(sender_port simulator ssl)"
  [ "${2:-}" != dial ] || pause_sender
  start_program_on "$scratch/sender.telvane"
  until_true "the main window" logged "The main window is shown"
  find_main
  if [ "${2:-}" = dial ]; then
    until_true "the dial" logged "[Connect Task] Authenticated to sender Started"
    return
  fi
  until_true "the display window" display_window
  until_true "the connection monitors" logged "Starting Connection Status Monitors"
}
pause_sender() {
  kill -STOP "$simpid" || fail "could not stop the simulator"
  t0=$(now_ms)
}
# disconnect_until <limit ms> <line> <what>: Disconnect from the main window's Connection menu;
# one more of the line must be logged within the limit after the key ($t0).
disconnect_until() {
  local limit=$1 line=$2 lines
  lines=$(count "$line")
  disconnect_by_menu
  t0=$disconnect_ms
  wait_stamped "$limit" "$line" $((lines + 1)) ||
    fail "Disconnect did not $3 within $limit ms${took:+ (it took $took ms)}"
}
# disconnect_from_menu <limit ms>: Disconnect from the main window's Connection menu; the session
# must be over (its end logged, its window gone) within the limit after the key.
disconnect_from_menu() {
  disconnect_until "$1" "Disconnected from 127.0.0.1" "end the session"
  echo "$case: Disconnect ended the session $took ms after the key"
  until_true "the display window to go" no_display_window
}
# end_program <limit>: the main window closes and the program ends with status 0 within the
# limit, in s.
end_program() {
  close_main_window || fail "could not close the main window"
  t0=$(now_ms)
  wait_program_end "$1"
  echo "$case: the program ended $(($(now_ms) - t0)) ms after its main window closed"
  cp "$log" "$artefacts/$case.log"
  cp "$stamps" "$artefacts/$case.stamps"
  stop_sender "$sender_name"
}
# menus_answer: the main window's Connection menu opens within a second of its key and closes
# again; $t0 and $took are left as they were.
menus_answer() {
  local lines since=$t0 taken=${took:-}
  local pinger longest
  lines=$(count "MacMenuBar - the Connection menu opens")
  bring_main
  before_menu=$(window_ids)
  # The window manager's ping, answered on the UI thread, times that thread across the key.
  python3 "$kit/wm-ping.py" "$main" >"$scratch/menu-ping.out" &
  pinger=$!
  track "$pinger"
  until_true "the ping to start" grep -q "^pinging" "$scratch/menu-ping.out"
  # From before the key: the key tool returns only a while after the key went out.
  t0=$(now_ms)
  xdotool key alt+c
  if ! wait_stamped 1000 "MacMenuBar - the Connection menu opens" $((lines + 1)); then
    kill -TERM "$pinger"
    wait "$pinger"
    untrack "$pinger"
    longest=$(sed -n 's/^longest \([0-9]*\) .*/\1/p' "$scratch/menu-ping.out")
    [ -z "$took" ] || fail "the Connection menu opened $took ms after its key, over 1000 ms (the longest ping ${longest:-unknown} ms)"
    # A menu that opens late is a held user interface. On a loaded machine a modal box's close can
    # also leave the main window with the X focus but not active for the toolkit, which took the
    # focus's arrival for the pointer's: Alt+C is then a plain character for the host field, and
    # the menu never opens while the UI thread answers throughout. Only that case gets the key
    # again, after a focus change the toolkit sees (to the root window and back).
    [ -n "$longest" ] && [ "$longest" -le 1000 ] ||
      fail "the Connection menu did not open within 1000 ms of its key and the UI thread left a ping unanswered for ${longest:-an unknown time} ms (the focus: $(xdotool getwindowfocus getwindowname 2>&1 | head -1))"
    echo "$case: the Connection menu's key went to a window the toolkit had not made active (every ping answered within $longest ms): the focus anew and the key again"
    timeout 5 xdotool windowfocus --sync "$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')" >/dev/null 2>&1
    timeout 5 xdotool windowfocus --sync "$main" >/dev/null 2>&1
    bring_main
    t0=$(now_ms)
    xdotool key alt+c
    wait_stamped 1000 "MacMenuBar - the Connection menu opens" $((lines + 1)) ||
      fail "the Connection menu did not open within 1000 ms of its key given again${took:+ (it took $took ms)} (the focus: $(xdotool getwindowfocus getwindowname 2>&1 | head -1))"
  else
    kill -TERM "$pinger"
    wait "$pinger"
    untrack "$pinger"
    longest=$(sed -n 's/^longest \([0-9]*\) .*/\1/p' "$scratch/menu-ping.out")
  fi
  echo "$case: the Connection menu opened $took ms after its key (the longest ping $longest ms)"
  t0=$since
  took=$taken
  close_menu
}
# close_display_window <limit ms>: the window manager's close request to the display window ends
# the session within the limit, timed from the request: the look for the window before it is the
# test's, not the person's wait. The window is closed by its id: its title carries the frame rate,
# which changes every second.
close_display_window() {
  local display
  display=$(find_windows --onlyvisible --maxdepth 2 --name "127\.0\.0\.1 - [0-9]+ fps" | head -1)
  [ -n "$display" ] || fail "no display window to close"
  t0=$("$closer" --stamp --window "$display" "$bound") || fail "could not close the display window"
  within "the session's end" "$1" "Disconnected from 127.0.0.1"
  echo "$case: closing the display window ended the session $took ms after the close request"
  until_true "the display window to go" no_display_window
}

# The dial of a sender stopped before the program starts: its whole dial time with the retries
# is 15 s, but the main window's close stops the dial and the program ends within its shut-down
# bound. Before the dial ends there is no display window, and Disconnect has no session to end.
start_case dial dial
menus_answer
end_program 6
logged "Stopped dialling the sender at 127.0.0.1" || fail "the dial was not stopped"

start_case error
pause_sender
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
pause_sender
within "warning" $((warning_ms + 3500)) "is late; the connection may be lost"
disconnect_from_menu 1000
shot disconnect-disconnected
end_program 6

# Not yet judged late, the sender is still asked to close its context, and given only a moment to
# answer.
start_case at-once
pause_sender
disconnect_from_menu 1000
# The window answers: its Connection menu opens again.
menus_answer
end_program 6

# The display window's close button (the window manager's close request) disconnects at once,
# as Disconnect does.
start_case window-close
pause_sender
close_display_window 1000
end_program 6

# A MediaStream session: the whole-road sender host on an X display of its own.
if [ -n "${sender_host:-}" ]; then
  require_tools Xvfb
  mkfifo "$scratch/sender-display"
  Xvfb -displayfd 3 -screen 0 480x320x24 -nolisten tcp -noreset 3>"$scratch/sender-display" \
    2>"$scratch/sender-xvfb.log" &
  track $!
  read -r -t 30 number <"$scratch/sender-display" || fail "the sender's Xvfb did not start: $(cat "$scratch/sender-xvfb.log")"
  sender_display=":$number"
  # start_mediastream_case <name>: a fresh host and the program, connected from a connection file
  # with H.264 preferred; waits until the streams have started and the monitors run.
  start_mediastream_case() {
    case=$1
    fail_context=$1
    rm -rf "$scratch/home" "$scratch/state" "$scratch/config" "$scratch/data"
    program_home "$scratch"
    start_sender host setsid "$sender_host" --x-display "$sender_display" --generations MediaStream \
      --log-level 4 --ca "$scratch/ca.pem" --cert "$scratch/sender.pem" --key "$scratch/sender.key" \
      --sender-id stopped-host
    simpid=${sender_pid[host]}
    sender_name=host
    connection_file "$scratch/host.telvane" "127.0.0.1:$(sender_port host main)"
    start_program Telvane.Log.Level=DEBUG "Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem" \
      Telvane.Network.Timeout.Warning=$warning_ms Telvane.Network.Timeout.Error=$error_ms \
      Telvane.ImageCodec.IsH264Enabled=1 Telvane.Legacy.Video.DisplayStream.PreferredCodecOrder=H264 \
      Telvane.Video.Protocol.VideoStream.Enabled=0 Telvane.Network.TavixSwiftlane.Enabled=0 "$scratch/host.telvane"
    until_true "the main window" logged "The main window is shown"
    find_main
    until_true "the display window" display_window
    until_true "the MediaStream client" logged "Using internal protocol: MediaStreamClient"
    until_true "the connection monitors" logged "Starting Connection Status Monitors"
  }

  # The session's one courtesy to the sender covers the video extension's tear-down as well: a
  # sender that let the context's close go unanswered is not waited for again.
  start_mediastream_case mediastream-disconnect
  pause_sender
  disconnect_from_menu 1000
  menus_answer
  end_program 6

  # Late enough for the warning: its check for a restarted sender dials the stopped host, which
  # never answers, and the person's Disconnect ends that dial rather than waiting it out.
  start_mediastream_case mediastream-disconnect-late
  pause_sender
  within "warning" $((warning_ms + 3500)) "is late; the connection may be lost"
  until_true "the restart check" logged "checking for new sender."
  disconnect_from_menu 1000
  menus_answer
  end_program 6

  start_mediastream_case mediastream-window-close
  pause_sender
  close_display_window 1000
  menus_answer
  end_program 6
fi

# The program's own sign-in prompt, open while the sender stops: the sender asks for a password
# the connection file does not hold, and is stopped once the prompt is up. The prompt is
# application-modal, so while it is open the main window takes no keys and no close request: its
# menus do not open, and neither Disconnect nor the main window's close reach the program; the
# prompt's own answers do. OK (the right password) and Cancel close the prompt at once and the
# menus answer; the sign-in's calls to the stopped sender are given up on after the error time
# each, so the connect ends by its own bounds: "Authentication Failed" with its box after OK, an
# empty status line and no box after Cancel. Disconnect in the meantime has no session to end,
# and the main window's close, right after the prompt's answer or its own close button, ends
# the program within its shut-down bound.
prompt_window() { find_windows --onlyvisible --maxdepth 2 --name "^Authenticate to 127\.0\.0\.1:" | head -1; }
prompt_shown() { [ -n "$(prompt_window)" ]; }
# start_prompt_case <name>: a fresh simulator that signs in with "secret" only, and the program,
# connecting on start-up from a connection file that names the user but holds no password; waits
# for the sign-in prompt on the screen and stops the sender.
start_prompt_case() {
  new_simulator "$1"
  cat >"$scratch/prompt.telvane" <<CONNECTION
Telvane.Session.0.IsConnectOnStartup=1
Telvane.Session.0.Hostname=127.0.0.1:$(sender_port simulator ssl)
Telvane.Session.0.Username=tester
CONNECTION
  start_program_on "$scratch/prompt.telvane"
  until_true "the main window" logged "The main window is shown"
  find_main
  until_true "the sign-in question" logged "UIDirector::slotGetUsernamePassword"
  until_true "the sign-in prompt" prompt_shown
  pause_sender
}
# answer_prompt <what> <key...>: the prompt in front, the keys typed; the prompt must be gone
# within a second of the last key.
answer_prompt() {
  local what=$1
  shift
  activate "$(prompt_window)"
  xdotool key "$@"
  prompt_gone_after "$what"
}
# prompt_gone_after <what>: the prompt must be gone within a second from now.
prompt_gone_after() {
  local answered
  answered=$(now_ms)
  until ! prompt_shown; do
    [ $(($(now_ms) - answered)) -le 1000 ] || fail "the prompt was still open 1000 ms after $1"
    sleep 0.02
  done
  echo "$case: the prompt closed $(($(now_ms) - answered)) ms after $1"
}

# OK with the right password: the prompt goes at once, and the sign-in's call and the context's
# close, each unanswered, end after the error time each with the Parts' failed sign-in.
start_prompt_case prompt-ok
shot prompt-ok-prompt
activate "$(prompt_window)"
xdotool type --delay 40 -- tester
xdotool key Tab
xdotool type --delay 40 -- secret
answer_prompt OK Return
t0=$(now_ms)
menus_answer
within "the failed sign-in" $((2 * error_ms + 5000)) 'StatusWidget - status line: "Authentication Failed"'
echo "$case: the sign-in failed $took ms after OK"
dismiss_error 2 prompt-ok-failed
end_program 6

# Cancel, after Disconnect's keys and the main window's close request were given while the prompt
# was open: those reach nothing (no menu opens, the program goes on), the prompt goes at once, the
# menus answer, Disconnect has no session to end, and the context's close, unanswered, ends the
# connect after the error time with an empty status line and no box.
start_prompt_case prompt-cancel
menus_before=$(count "MacMenuBar - the Connection menu opens")
bring_main
xdotool key alt+c d
close_main_window || fail "could not send the main window its close request"
answer_prompt Cancel Tab Tab space
t0=$(now_ms)
[ "$(count "MacMenuBar - the Connection menu opens")" = "$menus_before" ] ||
  fail "the Connection menu opened while the prompt was open"
kill -0 "$pid" 2>/dev/null || fail "the main window's close request went through while the prompt was open"
menus_answer
disconnect_by_menu
menus_answer
within "the cancelled sign-in" $((error_ms + 3500)) 'StatusWidget - status line: ""'
echo "$case: the cancelled connect ended $took ms after Cancel"
! logged "ErrorHandler::displayMessage - error" || fail "a cancelled sign-in showed an error box"
end_program 6

# The prompt's own close button cancels as Cancel does; the main window's close right after it,
# while the connect waits on the stopped sender's close of the context, ends the program.
start_prompt_case prompt-close
"$closer" "$(xdotool getwindowname "$(prompt_window)")" "$bound" || fail "could not close the prompt"
prompt_gone_after "its close request"
end_program 6

# The main window's close right after OK, while the sign-in waits on the stopped sender.
start_prompt_case prompt-ok-close
activate "$(prompt_window)"
xdotool type --delay 40 -- tester
xdotool key Tab
xdotool type --delay 40 -- secret
answer_prompt OK Return
end_program 6

# A copy pushed to the sender: the person copies 25 MiB of text on this display, the program
# announces it, the sender asks for it, and the sender stops at the push's first chunk (the
# simulator's hold), the rest of the push still on its way to it. Disconnect from the menu and the
# display window's close each end the session within a second; the main window's close asks its
# question within a second and, answered, ends the program within its bound. The menus answer
# meanwhile, and the program ends with status 0, though the push it still had outstanding on the
# device channels' connection is never read.
require_tools xclip
copy_text="$scratch/copy.txt"
yes "a line of the person's copy, pushed to a sender that stops answering it" | head -c $((25 * 1024 * 1024)) \
  >"$copy_text"
copy_stopped() { [ "$(ps -o stat= -p "$simpid" 2>/dev/null | cut -c1)" = T ]; }
# start_copy_case <name>: a fresh case in which the person copies the text once the clipboard is
# enabled; returns with the sender stopped at the push's first chunk.
start_copy_case() {
  start_case "$1"
  until_true "the clipboard device" said simulator "device clipboard"
  until_true "the clipboard's enabling" logged "clipboard enabled"
  tell simulator "hold setClipboardData"
  until_true "the hold" said simulator "holding setClipboardData"
  # In the foreground (-quiet), so that its id is the selection's owner, ended with the case.
  xclip -quiet -selection clipboard -i "$copy_text" >/dev/null 2>&1 &
  copier=$!
  track "$copier"
  until_true "the push's first chunk at the sender" said simulator "held setClipboardData"
  until_true "the sender to stop" copy_stopped
}
# end_copy_case [program's end already waited for]: the program ends within its bound, the
# person's copy (xclip) goes with the case.
end_copy_case() {
  [ -n "${1:-}" ] || end_program 6
  kill "$copier" 2>/dev/null
  wait "$copier" 2>/dev/null
  untrack "$copier"
}

start_copy_case copy-disconnect
disconnect_from_menu 1000
menus_answer
end_copy_case

start_copy_case copy-window-close
close_display_window 1000
menus_answer
end_copy_case

# The main window's close with the session still there: the program's question comes at once, and
# its answer ends the program within its bound. Timed from the window manager's close request, the
# main window found before.
start_copy_case copy-main-close
menus_answer
find_main
t0=$("$closer" --stamp --window "$main" "$bound") || fail "could not close the main window"
until_true "the disconnect question" question_shown
took=$(($(now_ms) - t0))
[ "$took" -le 1000 ] || fail "the question came $took ms after the main window's close"
echo "$case: the question came $took ms after the main window's close"
answer_question Return
t0=$(now_ms)
wait_program_end 6
echo "$case: the program ended $(($(now_ms) - t0)) ms after the answer"
cp "$log" "$artefacts/$case.log"
cp "$stamps" "$artefacts/$case.stamps"
stop_sender "$sender_name"
end_copy_case ended

# During a reconnect: the connected session's sender asks for a reconnect with a cookie and stops
# at a step of the reconnect's road after its tear-down. The session is reconnecting, not
# connected, so the person's Disconnect (from the menu, or the display window's close) has nothing
# to end: it logs so and returns at once, and the close hides the window. The menus answer
# meanwhile, and the main window's close ends the program within its bound, the stopped step given
# up. Left alone, the reconnect's sign-in gives up after the error time, and the session ends with
# the program's "connection lost" box (error 41).
# start_reconnect_case <name> <operation>: a connected legacy session whose sender stops at the
# next call of the operation, which the reconnect it asks for makes; $t0 is the stop.
start_reconnect_case() {
  start_case "$1"
  tell simulator "hold $2"
  until_true "the simulator to hold $2" said simulator "holding $2"
  tell simulator "reconnect cookie-$1"
  until_true "the reconnect's $2" said simulator "held $2"
  t0=$(now_ms)
  logged "Updated to state: Reconnecting" || fail "the session did not reconnect"
}
# reconnect_quiet_since <lines>: no more than <lines> session ends logged, and the reconnect still
# waiting for the stopped sender.
reconnect_quiet_since() {
  [ "$(count "Disconnected from 127.0.0.1")" = "$1" ] || fail "the session ended while reconnecting"
  ! logged "reconnect failed" || fail "the reconnect ended before the person's action was judged"
}
nothing_to_end="DisconnectCommand::dispatchSessionDisconnect - is disconnected. nothing to be done."
# reconnect_disconnect_from_menu <limit ms>: Disconnect from the Connection menu; the command finds
# the reconnecting session not connected within the limit after the key and ends nothing.
reconnect_disconnect_from_menu() {
  local ends
  ends=$(count "Disconnected from 127.0.0.1")
  disconnect_until "$1" "$nothing_to_end" "return"
  echo "$case: Disconnect found nothing to end $took ms after the key"
  reconnect_quiet_since "$ends"
}
# reconnect_close_display_window <limit ms>: the window manager's close request to the display
# window hides it within the limit, the command finding nothing to end.
reconnect_close_display_window() {
  local limit=$1 lines ends display
  lines=$(count "$nothing_to_end")
  ends=$(count "Disconnected from 127.0.0.1")
  display=$(find_windows --onlyvisible --maxdepth 2 --name "127\.0\.0\.1 - [0-9]+ fps" | head -1)
  [ -n "$display" ] || fail "no display window to close"
  # Timed from the request: the closer's own start is no time of the program's. By id, as the
  # title's frame rate changes.
  t0=$("$closer" --stamp --window "$display" "$bound") || fail "could not close the display window"
  until no_display_window; do
    [ $(($(now_ms) - t0)) -le "$limit" ] || fail "the display window's close did not hide it within $limit ms"
    sleep 0.02
  done
  echo "$case: closing the display window hid it $(($(now_ms) - t0)) ms after the close request"
  more_lines "$nothing_to_end" "$lines" || fail "the display window's close did not ask for the disconnect"
  reconnect_quiet_since "$ends"
}

start_reconnect_case reconnect-disconnect AuthenticateUsingReconnectInfo
reconnect_disconnect_from_menu 1000
menus_answer
bring_main
end_program 6

start_reconnect_case reconnect-window-close OpenContext
reconnect_close_display_window 1000
menus_answer
bring_main
end_program 6

start_reconnect_case reconnect-idle AuthenticateUsingReconnectInfo
within "the reconnect's end" $((error_ms + 3500)) "reconnect failed"
[ "$took" -ge $((error_ms - held_lag_ms)) ] || fail "the reconnect gave up $took ms after the stop, before the error time"
echo "$case: the reconnect gave the sign-in up $took ms after the stop"
within "the session's end" $((error_ms + 3500)) "Disconnected from 127.0.0.1"
until_true "the display window to go" no_display_window
dismiss_error 41
menus_answer
end_program 6

# The sender stops at the close of its security context in the reconnect's tear-down: the
# reconnect's look for the restarted sender then dials the stopped sender again and again (each
# dial bounded by a second, a pause between two). Disconnect finds nothing to end at once, the
# menus answer, and the main window's close stops the reconnect in its dial and ends the program
# within its bound, with status 0: the destroyed session is not called again (the sanitizers would
# end the program otherwise).
start_reconnect_case reconnect-dial CloseContext
until_true "the reconnect's look for the restarted sender" logged "no answer from 127.0.0.1:"
reconnect_disconnect_from_menu 1000
menus_answer
! logged "ReconnectThread::run(): New sender not started!" || fail "the reconnect's look ended before the person's action"
bring_main
# The rest of one dial (a second) and the program's own end: a stop that waited for the look's
# further dials would take many seconds.
end_program 4
logged "ReconnectThread::run(): New sender not started!" || fail "the reconnect did not end in its look for the restarted sender"

# The sender stops itself at one call of the connect's set-up: the simulator is told before the
# program dials (or, for a later call, while it is held at an earlier one), and stops at the
# call's dispatch, before answering it.
# start_held_case <name> <operation>: a fresh simulator told to hold at the operation, and the
# program connecting to it from a connection file; waits until the simulator has stopped there.
start_held_case() {
  new_simulator "$1"
  connection_file "$scratch/sender.telvane" "127.0.0.1:$(sender_port simulator ssl)"
  tell simulator "hold $2"
  until_true "the simulator to hold $2" said simulator "holding $2"
  start_program_on "$scratch/sender.telvane"
  until_true "the main window" logged "The main window is shown"
  find_main
  until_true "the sender to stop at $2" said simulator "held $2"
  until_true "the sender's process to stop" sender_stopped
  t0=$(now_ms)
}
sender_stopped() { [ "$(awk '{print $3}' "/proc/$simpid/stat" 2>/dev/null)" = T ]; }
# No error box came up: the person's own action ended the connect.
no_error_box() {
  ! grep -q "ErrorHandler::displayMessage - error [0-9]* shown" "$log" || fail "an error box: $(grep "error [0-9]* shown" "$log")"
}

# "Retrieving Sender Services (TCP)": the sender stops at its display service's request. The
# session is still connecting: there is no display window to close, and the Connection menu opens
# without one, its Disconnect disabled (the session is not connected, so a Disconnect would do
# nothing anyway). The menus answer, and the main window's close stops the connect road (its call
# cut off after the sender's courtesy) and ends the program within its bound, with no box.
start_held_case services getDisplayIntf
logged "[Connect Task] Retrieving Sender Services (TCP) Started" || fail "the sender did not stop in the services' step"
no_display_window || fail "a display window while the services are fetched"
menus_answer
logged "MacMenuBar - the Connection menu opens without a display window" || fail "the Connection menu saw a window"
disconnect_by_menu
xdotool key Escape
menus_answer
! logged "UIDirector::disconnect" || fail "Disconnect was offered while connecting"
! logged "[Connect Task] Retrieving Sender Services (TCP) Finished" || fail "the services' step ended on its own"
end_program 6
logged "the connect thread still waits for the sender after" || fail "the connect road's call was not cut off"
no_error_box

# Left alone there: the call's invocation time-out (the error time) fails the step, the connect
# looks for a restarted sender (ten tries, each bounded) and then reports the connect time-out;
# the box answers Return and the menus answer.
start_held_case services-error getDisplayIntf
within "the step's failure" $((error_ms + 3500)) "[Connect Task] Retrieving Sender Services (TCP) failed with error:"
[ "$took" -ge $((error_ms - held_lag_ms)) ] || fail "the step failed $took ms after the stop, before the error time"
grep "Retrieving Sender Services (TCP) failed with error:" "$log" | grep -q "InvocationTimeoutException" ||
  fail "the step did not fail by the invocation time-out"
echo "$case: the step failed $took ms after the stop"
dismiss_error 26
echo "$case: the connect time-out was reported $(($(now_ms) - t0)) ms after the stop"
menus_answer
end_program 6

# "Establishing Extension Connections": the sender stops at the video extension's first call, the
# stream control's capabilities. The codec choice asked the same earlier, so the simulator holds
# there first and is told the second hold while stopped. The session is connected and shown (the
# display window is up) but not yet monitored.
capabilities_held() { grep -c -x -F -- "held getCapabilities" "$scratch/simulator.out"; }
start_extensions_case() {
  start_held_case "$1" getCapabilities
  logged "[Connect Task] Initializing Codec Selection Started" || fail "the first hold was not the codec choice's"
  tell simulator "hold getCapabilities"
  kill -CONT "$simpid"
  until_true "the second hold" at_least capabilities_held 2
  until_true "the sender's process to stop" sender_stopped
  t0=$(now_ms)
  logged "[Connect Task] Establishing Extension Connections Started" || fail "the second hold came before the extensions"
  ! logged "[Connect Task] Establishing Extension Connections Finished" || fail "the second hold came after the extensions"
  until_true "the display window" display_window
  # Shown is not yet drawn: the UI thread draws a new window first, which in the software GL
  # driver of a loaded machine can take over a second, and a close request waits behind that work
  # as behind any other (no wait for the sender). The person's action comes once the window's
  # picture is drawn: its direct output has made its context.
  until_true "the display window's first frame" logged "DirectOutputWindow::prepareContext - Direct output"
}

# Disconnect from the menu ends the session within a second: the connect road's call is cut off
# after the sender's courtesy and the road is undone quietly, without a failure box.
start_extensions_case extensions-disconnect
disconnect_from_menu 1000
menus_answer
no_error_box
end_program 6

# The display window's close does the same, within a second of the close request.
start_extensions_case extensions-window-close
display=$(find_windows --onlyvisible --maxdepth 2 --name "127\.0\.0\.1 - [0-9]+ fps" | head -1)
[ -n "$display" ] || fail "no display window to close"
t0=$("$closer" --stamp --window "$display" "$bound") || fail "could not close the display window"
within "the session's end" 1000 "Disconnected from 127.0.0.1"
[ "$took" -le 1000 ] || fail "closing the display window ended the session $took ms after the request"
echo "$case: closing the display window ended the session $took ms after the request"
until_true "the display window to go" no_display_window
menus_answer
no_error_box
end_program 6

# The main window's close asks first (a session is connected); the answer ends the session within
# a second and the program within its bound.
start_extensions_case extensions-main-close
bring_main
close_main_window || fail "could not close the main window"
t0=$(now_ms)
until_true "the close question" question_shown
[ $(($(now_ms) - t0)) -le 1000 ] || fail "the close question came $(($(now_ms) - t0)) ms after the close"
echo "$case: the question came $(($(now_ms) - t0)) ms after the close"
xdotool windowactivate --sync "$(question)" >/dev/null 2>&1
xdotool key Return
t0=$(now_ms)
within "the session's end" 1000 "Disconnected from 127.0.0.1"
[ "$took" -le 1000 ] || fail "the answer ended the session $took ms after the key"
echo "$case: the answer ended the session $took ms after the key"
wait_program_end 6
echo "$case: the program ended $(($(now_ms) - t0)) ms after the answer"
no_error_box
cp "$log" "$artefacts/$case.log"
cp "$stamps" "$artefacts/$case.stamps"
stop_sender "$sender_name"

# Left alone: the monitors watch the sender from the start of the extensions' step, so the warning
# comes at the warning time and the error at the error time after the stop (the clock starts once
# the stop was seen, up to $held_lag_ms late, so only the upper bounds are judged), and the
# program's own disconnect ends the session within a second of the error, the road's later calls
# cut off.
start_extensions_case extensions-error
within "warning" $((warning_ms + 2500)) "is late; the connection may be lost"
echo "$case: the warning came $took ms after the stop was seen"
within "error" $((error_ms + 2500)) "CONNECTION_STATUS_ERROR (127.0.0.1)"
echo "$case: the error came $took ms after the stop was seen"
errors_at=$(now_ms)
until_true "the program's own disconnect" logged "Disconnected from 127.0.0.1"
[ $(($(now_ms) - errors_at)) -le 1000 ] || fail "the program's own disconnect took $(($(now_ms) - errors_at)) ms"
echo "$case: the program's own disconnect ended $(($(now_ms) - errors_at)) ms after the error was seen"
until_true "the display window to go" no_display_window
dismiss_error 0
end_program 6
echo "passed"
