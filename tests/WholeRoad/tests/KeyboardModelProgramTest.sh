#!/usr/bin/env bash
# A person's keys under a keyboard model: the receiver's X display is set to the model (pc104, an
# ANSI keyboard, or pc105, an ISO one and the usual default) with the US layout before telvane
# starts; telvane connects through the launcher to the whole-road sender host, whose second X
# display runs an xterm that keeps each line typed into it. Every printable character of the US
# layout, typed with xdotool into telvane's display window, must come out of the sender's xterm as
# itself: each key reaches the sender as the key it is, the one left of 1 and the one beside the
# left Shift included.
#
# Usage: KeyboardModelProgramTest.sh <model> (telvane_add_program_test gives the programs).
. "$TELVANE_PROGRAM_KIT/Kit.sh"
model=$1

require_tools xdotool setxkbmap xterm Xvfb openssl
kit_start "keyboard-$model" keyboard-model
bound=90
fail_context=$model
on_failure() {
  cat "$scratch"/host.err >"$artefacts/$model-host.log" 2>/dev/null
  [ -f "$scratch/typed.txt" ] && { echo "the sender's xterm kept (cat -v):"; cat -v "$scratch/typed.txt"; } >&2
}

setxkbmap -model "$model" -layout us || fail "setxkbmap could not set the model $model"
setxkbmap -query | grep -q "^model: *$model\$" || fail "the display's model is not $model: $(setxkbmap -query)"

# The sender's X display, with an xterm that keeps each line typed into it in typed.txt.
mkfifo "$scratch/sender-display"
Xvfb -displayfd 3 -screen 0 480x320x24 -nolisten tcp -noreset 3>"$scratch/sender-display" \
  2>"$scratch/sender-xvfb.log" &
track $!
read -r -t 30 number <"$scratch/sender-display" || fail "the sender's Xvfb did not start"
sender_display=":$number"
DISPLAY=$sender_display setxkbmap -model pc105 -layout us || fail "setxkbmap could not set the sender's keyboard"
DISPLAY=$sender_display xterm -T keyboard-model -geometry 60x16+0+0 +sb -e bash -c 'exec cat >"$0"' \
  "$scratch/typed.txt" &
track $!
until_true "the sender's xterm" bash -c "DISPLAY=$sender_display xdotool search --onlyvisible --name ^keyboard-model\$ >/dev/null 2>&1"

make_sender_pki "$scratch" || fail "no test CA and sender certificate"
start_sender host "$sender_host" --x-display "$sender_display" --generations DisplayStream --ca "$scratch/ca.pem" \
  --cert "$scratch/sender.pem" --key "$scratch/sender.key" --sender-id keyboard-model
port=$(sender_port host main)

start_program Telvane.Log.Level=DEBUG "Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem" \
  Telvane.Legacy.Video.DisplayStream.PreferredCodecOrder=RAW
wait_ready
find_main --sync --onlyvisible
activate "$main"
before=$(sign_ins)
connect_to "127.0.0.1:$port" "$model-launcher"
sign_in "$before" "$model-sign-in" tester secret
until_true "the sign-in" logged "[Connect Task] Authenticated to sender Finished"
until_true "the display window" display_window
activate "$window"
until_true "the display window in front" bash -c "[ \"\$(xdotool getactivewindow 2>/dev/null)\" = $window ]"
# The display window opens before the session's input is taken: keys typed until the connection is
# reported healthy are dropped, as they are for a person.
until_true "the session's input taken" logged "InputRouterOperator::handleConnectionOk"

# Every printable character of the US layout, row by row, unshifted then shifted, and a space.
keys='`1234567890-= ~!@#$%^&*()_+ qwertyuiop[]\ QWERTYUIOP{}| '"asdfghjkl;' "'ASDFGHJKL:" zxcvbnm,./ ZXCVBNM<>?'
# A first line shows the keyboard is the sender's; the keys' line follows once it has arrived.
xdotool type --delay 60 -- "ready"
xdotool key Return
until_true "the first line in the sender's xterm" grep -q -x -F -- "ready" "$scratch/typed.txt"
xdotool type --delay 60 -- "$keys"
xdotool key Return
keys_arrived() { [ "$(wc -l <"$scratch/typed.txt")" -ge 2 ]; }
until_true "the keys' line in the sender's xterm" keys_arrived
got=$(sed -n 2p "$scratch/typed.txt")
[ "$got" = "$keys" ] || fail "typed under $model: \"$keys\"; the sender's xterm got \"$got\""
echo "$model: every printable US key reached the sender's xterm as itself"
