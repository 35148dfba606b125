#!/usr/bin/env bash
# The telvane program connects, by a connection file, to a sender simulator that signs it in and
# then answers a desktop of 65536 x 65536, past what the receiver takes: the connect ends as a
# refusal. The log says what was refused at WARN, with the size and the limit; the person gets the
# refusal's box (a free-text message, not error 1 and its advice to check the address), closed with
# Return, and the status line's failed-connect text; no display window is left. Closing the main
# window then ends the program with status 0.
. "$TELVANE_PROGRAM_KIT/Kit.sh"
require_tools xdotool xwininfo ffmpeg python3 openssl
kit_start refused-desktop refused-desktop

make_sender_pki "$scratch" || fail "no test CA and sender certificate"
start_sender refused "$simulator" --sender-id refused --password secret --display-size 65536 65536 \
  --ca "$scratch/ca.pem" --cert "$scratch/sender.pem" --key "$scratch/sender.key"
connection_file "$scratch/refused.telvane" "127.0.0.1:$(sender_port refused main)"
start_program Telvane.Log.Level=DEBUG "Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem" \
  "$scratch/refused.telvane"
wait_ready
find_main

refusal="the sender's desktop is refused, the connect ends: a desktop of 65536 x 65536 exceeds the largest side of 32768"
until_true "the refusal in the log" logged "$refusal"
grep -F -- "$refusal" "$log" | grep -q "WARN  - " || fail "the refusal is not a WARN line: $(grep -F -- "$refusal" "$log")"
until_true "the refusal's box" logged "ErrorHandler::displayMessage - message 4 shown"
until_true "the refusal's box on screen" box_on_screen
shot refusal-box
xdotool windowactivate --sync "$(box_window)" >/dev/null 2>&1
xdotool key Return
until_true "the refusal's box closed by Return" logged "ErrorHandler::displayMessage - message 4 closed"
until_true "the failed connect's status text" logged 'StatusWidget - status line: "Unable to Connect to Sender"'
logged "ErrorHandler::displayMessage - error 1 shown" && fail "error 1 (check the address) was shown as well"
logged "ConnectThread::run(): Unexpected exception" && fail "the refusal was taken for an unexpected failure"
no_display_window || fail "a display window is left after the refusal"

close_program
echo "passed: $refusal"
