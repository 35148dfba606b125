#!/usr/bin/env bash
# What a sender asks the telvane program over the program's callback object, on an X display with
# a window manager, against the sender simulator process (its "disconnect", "reconnect COOKIE",
# "floor 0|1" and "version" commands ask the receiver that registered last). Two starts:
#   asks  the session of a connection file: the sender asks the receiver's version (the text is
#         "20.4.2.9063"), takes the floor and gives it back (the program's floor state follows both),
#         asks for a reconnect as it hands over to a new instance of itself (the session signs in
#         again with the cookie, no box is shown, and the desktop is back), then ends the session (the display window goes within a few
#         seconds, long before the connection monitor's time-out, as closed by the sender, and the
#         status line says so). Every step is checked even when one before it failed.
#   pam   the person types the sender's address into the launcher and a user name and password
#         into the sign-in box; the sender signs in through a PAM conversation, whose prompts the
#         program answers with what was typed for that sender, and the desktop is shown.
#   matching  display matching on: the session asks the simulator (which never confirms a layout)
#         for this display's layout, and while the program waits for the confirmation the sender
#         ends the session. The session ends as closed by the sender, and nothing of the connect
#         goes on after the wait: no display window, no "is connected", no matching outcome.
#   matching-close  the same wait, ended by the main window's close: the program ends with status
#         0 within its bound, the session never reported connected.
#   layout-close  display matching on, the simulator answering the layout 4 s late: the main
#         window's close while the session waits for that answer ends the program the same way.
# Closing the main window then ends the program with status 0. Pictures go to artefacts/sender-requests.
# Usage: SenderRequestsProgramTest.sh <asks|pam|matching|matching-close|layout-close>
. "$TELVANE_PROGRAM_KIT/Kit.sh"
mode=$1
require_tools xdotool xwininfo ffmpeg openssl python3
kit_start "sender-requests-$mode" sender-requests
# What "at once" allows for a sender's request: far below the connection monitor's error time-out
# (30 s by default), which never runs out here anyway, since the simulator keeps answering.
step=15
on_failure() { cp "$scratch/simulator.out" "$artefacts/simulator-$mode.out" 2>/dev/null; }
make_sender_pki "$scratch" || fail "no test CA and sender certificate"

# The simulator takes the user "tester" (PAM) and the password "secret" only.
case "$mode" in
asks | matching | matching-close | layout-close) sign_in_args=() ;;
pam) sign_in_args=(--pam tester) ;;
*) fail "unknown mode $mode" ;;
esac
start_sender simulator "$simulator" --sender-id sender-requests --password secret "${sign_in_args[@]}" \
  --desktop 320 200 --ca "$scratch/ca.pem" --cert "$scratch/sender.pem" --key "$scratch/sender.key"
address="127.0.0.1:$(sender_port simulator ssl)"

sim_said() { grep -c -F -x -- "$1" "$scratch/simulator.out"; }
sim_lines() { wc -l <"$scratch/simulator.out"; }
# The simulator's answer to the command sent after it had printed $2 lines.
answer_after() { tail -n +"$(($2 + 1))" "$scratch/simulator.out" | grep -m1 -E "$1"; }
answered_after() { [ -n "$(answer_after "$1" "$2")" ]; }
ask() {
  local before
  before=$(sim_lines)
  tell simulator "$1"
  until_true "the simulator's answer to \"$1\"" answered_after "^(${2}|error ${1%% *}:)" "$before"
  answer_after "^(${2}|error ${1%% *}:)" "$before"
}
# The window shows the desktop: its picture comes with an image update and its paint.
desktop_in_window() { display_window && desktop_shown "$window" "$artefacts/$1.png" 320 200; }

# within <seconds> <what> <command...>: like until_true with its own bound; false (not a failure)
# when the bound runs out, so that the steps after it are checked as well.
within() {
  local limit=$1 what=$2
  shift 2
  local deadline=$((SECONDS + limit))
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "not within ${limit} s: $what" >&2
      return 1
    fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for $what"
    sleep 0.1
  done
}
failures=()
broken() { failures+=("$1"); echo "FAILED STEP: $1" >&2; }

args=(Telvane.Log.Level=DEBUG "Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem")
if [ "$mode" != pam ]; then
  connection_file "$scratch/sender.telvane" "$address"
  args+=("$scratch/sender.telvane")
fi
[ "${mode%-close}" = matching ] || [ "$mode" = layout-close ] && args+=(Telvane.IsMatchReceiverResolutionEnabled=1)
if [ "$mode" = layout-close ]; then
  answer=$(ask "delay setDisplays 4000" "delaying setDisplays")
  [ "$answer" = "delaying setDisplays" ] || fail "the simulator did not delay the layout: \"$answer\""
fi
start_program "${args[@]}"
wait_ready

if [ "$mode" = pam ]; then
  find_main --onlyvisible
  activate "$main"
  before=$(sign_ins)
  connect_to "$address" pam-1
  sign_in "$before" pam-2-sign-in tester secret
  until_true "the sender's PAM conversation" grep -q "^pam-" "$scratch/simulator.out"
  answers=$(grep -m1 "^pam-" "$scratch/simulator.out")
  [ "$answers" = "pam-answers tester password right" ] ||
    fail "the PAM prompts were not answered with what was typed for the sender: \"$answers\""
  until_true "the sign-in" logged "[Connect Task] Authenticated to sender Finished"
  until_true "the desktop in the display window" desktop_in_window pam-3-desktop
  [ "$(sim_said "call authenticatePam")" = 1 ] || fail "the PAM sign-in was not made once: $(sim_said "call authenticatePam")"
elif [ "$mode" = matching-close ] || [ "$mode" = layout-close ]; then
  # The view learns the layout's corner just before the session sends the layout.
  until_true "the layout's request" logged "DisplayView::updateMinXY - minX:"
  close_program maybe
  logged "Wait for sender screen update timed out." && broken "the main window closed after the wait for the confirmation"
  logged "is connected to" && broken "the session was reported connected after the main window's close"
  grep -q "runtime error\|Sanitizer" "$scratch/stderr" && broken "a sanitizer report: $(grep -m1 "runtime error\|Sanitizer" "$scratch/stderr")"
elif [ "$mode" = matching ]; then
  until_true "the layout's request" logged "DisplayView::updateMinXY - minX:"
  asked_at=$SECONDS
  answer=$(ask disconnect "asked disconnect")
  [ "$answer" = "asked disconnect" ] || broken "the disconnect the sender asked for: \"$answer\""
  logged "Wait for sender screen update timed out." && broken "the disconnect came after the wait for the confirmation"
  within "$step" "the session's end" logged "createDisconnectCommand - reason=4" ||
    broken "the session did not end as closed by the sender"
  # Past the wait's 5 s and the size's question: nothing of the connect follows.
  while [ $((SECONDS - asked_at)) -lt 7 ]; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended while matching waited"
    sleep 0.2
  done
  logged "is connected to" && broken "the session was reported connected after its end"
  no_display_window || broken "a display window was made for the ended session"
  logged "Resolution change" && broken "the matching's outcome was applied after the session's end"
  logged "Unable to confirm if resolution change" && broken "the time-out's outcome came after the session's end"
else
  until_true "the desktop in the display window" desktop_in_window asks-1-desktop

  answer=$(ask version "receiver-version")
  [ "$answer" = "receiver-version 20.4.2.9063" ] || broken "the version the sender asked: \"$answer\""

  # A receiver alone with its sender holds the floor: the sender takes it, then gives it back.
  for owner in 0 1; do
    held=$([ "$owner" = 1 ] && echo "holds" || echo "no longer holds")
    answer=$(ask "floor $owner" "floor-set")
    if [ "$answer" != "floor-set $owner" ]; then
      broken "the floor the sender gave ($owner): \"$answer\""
    elif ! within "$step" "the floor state ($owner)" logged "this receiver $held the floor"; then
      broken "the floor state did not follow the sender's word $owner"
    fi
  done

  reconnects=$(sim_said "call AuthenticateUsingReconnectInfo")
  cookie_sign_in() { [ "$(sim_said "call AuthenticateUsingReconnectInfo")" -gt "$reconnects" ]; }
  boxes=$(sign_ins)
  answer=$(ask "reconnect cookie-from-sender" "asked reconnect")
  if [ "$answer" != "asked reconnect" ]; then
    broken "the reconnect the sender asked for: \"$answer\""
  elif ! within "$step" "the reconnect's sign-in with the cookie" cookie_sign_in; then
    broken "the reconnect the sender asked for never signed in with the cookie"
  elif ! within "$bound" "the desktop after the reconnect" desktop_in_window asks-2-reconnected; then
    broken "no desktop after the reconnect"
  fi
  [ "$(sign_ins)" = "$boxes" ] || broken "the reconnect asked the person to sign in"

  answer=$(ask disconnect "asked disconnect")
  asked_at=$SECONDS
  if [ "$answer" != "asked disconnect" ]; then
    broken "the disconnect the sender asked for: \"$answer\""
  elif ! within "$step" "the display window to go" no_display_window; then
    broken "the display window stayed after the sender's disconnect"
  else
    echo "the display window went $((SECONDS - asked_at)) s after the sender's disconnect"
    # The session ends for the reason "Connection closed by sender" (4), the person reads that it
    # is disconnected, and no time-out is reported (error box 0).
    logged "createDisconnectCommand - reason=4" || broken "the session did not end as closed by the sender"
    within "$step" "the disconnected text" logged "StatusWidget - status line: \"Disconnected from 127.0.0.1\"" ||
      broken "no disconnected text after the sender's disconnect"
    logged "ErrorHandler::displayMessage - error 0 shown" && broken "the sender's disconnect was reported as a time-out"
  fi
fi

# With a session still connected the program asks first; the person confirms with Return.
[ "${mode#*-}" = close ] || close_program maybe
cp "$log" "$artefacts/sender-requests-$mode.log"
cp "$scratch/simulator.out" "$artefacts/simulator-$mode.out"
if [ "${#failures[@]}" -gt 0 ]; then
  printf 'FAIL: %s\n' "${failures[@]}" >&2
  exit 1
fi
echo "passed; pictures in $artefacts"
