#!/usr/bin/env bash
# The telvane program on an X display with a window manager while the reliable-UDP transport
# cannot start (a preloaded stand-in, $TELVANE_START_FAILURE, makes vessaInitialize fail): the
# program still comes up, its log names the failed start once and claims no refused setting, the
# accelerated transport is switched off, and a connection file's session connects to a sender
# simulator over TLS and shows its display window. Closing the main window then ends the program with status 0.
. "$TELVANE_PROGRAM_KIT/Kit.sh"
require_tools xdotool xwininfo xprop ffmpeg python3 openssl
kit_start transport-down transport-down
fail_context=setup
[ -f "${TELVANE_START_FAILURE:-}" ] || fail "no start-failure library in TELVANE_START_FAILURE"
make_sender_pki "$scratch" || fail "no test CA and sender certificate"

start_sender simulator "$simulator" --sender-id transport-down --password secret --ca "$scratch/ca.pem" \
  --cert "$scratch/sender.pem" --key "$scratch/sender.key"
connection_file "$scratch/sender.telvane" "127.0.0.1:$(sender_port simulator ssl)"

fail_context=start
# The stand-in goes in front of the program's libraries; the sanitizers' runtime is linked into
# the program itself, so no order check of a preloaded runtime applies.
LD_PRELOAD="$TELVANE_START_FAILURE${LD_PRELOAD:+:$LD_PRELOAD}" start_program Telvane.Log.Level=DEBUG \
  "Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem" "$scratch/sender.telvane"
until_true "the main window" logged "The main window is shown"
find_main
until_true "the line of the failed start" \
  logged "IceVessaSocket: the transport could not be started: vessaInitialize returned -1"
[ "$(count "IceVessaSocket: the transport could not be started")" = 1 ] || fail "the failed start is not named once"
# The program's transport settings are not offered to a transport that does not run.
[ "$(count "IceVessaSocket: the transport refused")" = 0 ] || fail "a transport that does not run refused settings"
until_true "the accelerated transport switched off" logged "Error during vessa adapater creation"

fail_context=connect
until_true "the display window of the session over TLS" display_window
until_true "the connection monitors" logged "Starting Connection Status Monitors"
shot connected-over-tls

fail_context=close
close_program confirm
cp "$log" "$artefacts/telvane.log"
echo "passed"
