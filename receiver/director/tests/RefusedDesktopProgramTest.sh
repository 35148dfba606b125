#!/usr/bin/env bash
# The telvane program connects, by a connection file, to a sender simulator that signs it in and
# answers a desktop past what the receiver takes, 65536 x 65536: the connect (or the reconnect) ends
# as a refusal. The log says what was refused at WARN, with the size and the limit; the person gets
# the refusal's box (a free-text message, not error 1 and its advice to check the address, nor the
# reconnect's error 41), closed with Return; no display window is left. Closing the main window then
# ends the program with status 0.
# Usage: RefusedDesktopProgramTest.sh [connect|reconnect]
#   connect    the sender answers the refused desktop at the connect; the status line shows the
#              failed connect's text.
#   reconnect  the sender shows a desktop of 320 x 200 first, then hands over to a new instance of
#              itself whose desktop is the refused one and asks for a reconnect.
. "$TELVANE_PROGRAM_KIT/Kit.sh"
mode=${1:-connect}
require_tools xdotool xwininfo ffmpeg python3 openssl
case "$mode" in
connect) kit_start refused-desktop refused-desktop ;;
reconnect) kit_start refused-desktop-reconnect refused-desktop ;;
*) fail "unknown mode $mode" ;;
esac

make_sender_pki "$scratch" || fail "no test CA and sender certificate"
if [ "$mode" = connect ]; then
  desktop=(--display-size 65536 65536)
else
  desktop=(--desktop 320 200)
fi
start_sender refused "$simulator" --sender-id refused --password secret "${desktop[@]}" \
  --ca "$scratch/ca.pem" --cert "$scratch/sender.pem" --key "$scratch/sender.key"
connection_file "$scratch/refused.telvane" "127.0.0.1:$(sender_port refused main)"
start_program Telvane.Log.Level=DEBUG "Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem" \
  "$scratch/refused.telvane"
wait_ready
find_main

if [ "$mode" = reconnect ]; then
  until_true "the first desktop in the display window" display_window
  tell refused "display-size 65536 65536"
  until_true "the simulator's new desktop size" said refused "display-size 65536 65536"
  tell refused "reconnect cookie-from-sender"
  until_true "the simulator's reconnect request" said refused "asked reconnect"
fi

refusal="the sender's desktop is refused, the $mode ends: a desktop of 65536 x 65536 exceeds the largest side of 32768"
until_true "the refusal in the log" logged "$refusal"
grep -F -- "$refusal" "$log" | grep -q "WARN  - " || fail "the refusal is not a WARN line: $(grep -F -- "$refusal" "$log")"
until_true "the refusal's box" logged "ErrorHandler::displayMessage - message 4 shown"
until_true "the refusal's box on screen" box_on_screen
shot "refusal-box-$mode"
xdotool windowactivate --sync "$(box_window)" >/dev/null 2>&1
xdotool key Return
until_true "the refusal's box closed by Return" logged "ErrorHandler::displayMessage - message 4 closed"
if [ "$mode" = connect ]; then
  until_true "the failed connect's status text" logged 'StatusWidget - status line: "Unable to Connect to Sender"'
else
  until_true "the display window to go" no_display_window
  logged "reconnect failed: " && fail "the refusal was taken for a failed reconnect"
  logged "ErrorHandler::displayMessage - error 41 shown" && fail "the reconnect's error 41 was shown as well"
fi
logged "ErrorHandler::displayMessage - error 1 shown" && fail "error 1 (check the address) was shown as well"
logged "ConnectThread::run(): Unexpected exception" && fail "the refusal was taken for an unexpected failure"
logged "ReconnectThread::run(): Unexpected exception" && fail "the refusal was taken for an unexpected failure"
no_display_window || fail "a display window is left after the refusal"

close_program
echo "passed: $refusal"
