#!/usr/bin/env bash
# A person's keys under a keyboard model: the receiver's X display is set to the model (pc104, an
# ANSI keyboard, or pc105, an ISO one and the usual default) with the US layout before telvane
# starts; telvane connects through the launcher to the whole-road sender host, whose second X
# display runs an xterm that keeps each line typed into it. Every printable character of the US
# layout, typed with xdotool into telvane's display window, must come out of the sender's xterm as
# itself: each key reaches the sender as the key it is, the one left of 1 and the one beside the
# left Shift included.
#
# Usage: KeyboardModelProgramTest.sh <model> <telvane> <wholeRoadSenderHost> <artefacts folder>
# Runs on the display in DISPLAY (run-with-xvfb.sh, then with-window-manager.sh). Exit 77 when a
# tool is missing.
set -uo pipefail
model=$1
telvane=$2
host=$3
artefacts=$4/keyboard-model
bound=90

for tool in xdotool setxkbmap xterm Xvfb openssl; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/telvane-keyboard-model.XXXXXX")
pid=
hostpid=
xvfb=
client=
cleanup() {
  [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null
  exec 4>&- 2>/dev/null
  for process in "$hostpid" "$client" "$xvfb"; do
    [ -z "$process" ] || kill "$process" 2>/dev/null
  done
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL $model: $1" >&2
  [ -f "${log:-}" ] && cp "$log" "$artefacts/$model-receiver.log" && tail -30 "$log" >&2
  [ -f "$scratch/host.err" ] && tail -20 "$scratch/host.err" >&2
  [ -f "$scratch/typed.txt" ] && { echo "the sender's xterm kept (cat -v):"; cat -v "$scratch/typed.txt"; } >&2
  exit 1
}

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../../receiver/director/tests/ProgramHome.sh"
. "$here/../../../receiver/director/tests/SenderPki.sh"
. "$here/../../../receiver/director/tests/FindWindows.sh"

setxkbmap -model "$model" -layout us || fail "setxkbmap could not set the model $model"
setxkbmap -query | grep -q "^model: *$model\$" || fail "the display's model is not $model: $(setxkbmap -query)"

# The sender's X display, with an xterm that keeps each line typed into it in typed.txt.
mkfifo "$scratch/sender-display"
Xvfb -displayfd 3 -screen 0 480x320x24 -nolisten tcp -noreset 3>"$scratch/sender-display" \
  2>"$scratch/sender-xvfb.log" &
xvfb=$!
read -r -t 30 number <"$scratch/sender-display" || fail "the sender's Xvfb did not start"
sender_display=":$number"
DISPLAY=$sender_display setxkbmap -model pc105 -layout us || fail "setxkbmap could not set the sender's keyboard"
DISPLAY=$sender_display xterm -T keyboard-model -geometry 60x16+0+0 +sb -e bash -c 'exec cat >"$0"' \
  "$scratch/typed.txt" &
client=$!
until_true "the sender's xterm" bash -c "DISPLAY=$sender_display xdotool search --onlyvisible --name ^keyboard-model\$ >/dev/null 2>&1"

make_sender_pki "$scratch" || fail "no test CA and sender certificate"
mkfifo "$scratch/host.in"
"$host" --x-display "$sender_display" --generations DisplayStream --ca "$scratch/ca.pem" --cert "$scratch/sender.pem" \
  --key "$scratch/sender.key" --sender-id keyboard-model <"$scratch/host.in" >"$scratch/host.out" 2>"$scratch/host.err" &
hostpid=$!
exec 4>"$scratch/host.in"
until_true "the sender host" grep -q '^ready' "$scratch/host.out"
port=$(sed -n 's/^main .* -p \([0-9][0-9]*\).*/\1/p' "$scratch/host.out" | head -1)
[ -n "$port" ] || fail "no port in the host's lines: $(cat "$scratch/host.out")"

title=$("$telvane" -version 2>&1 | sed -n '1s/ - .*//p')
"$telvane" Telvane.Log.Level=DEBUG "Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem" \
  Telvane.Legacy.Video.DisplayStream.PreferredCodecOrder=RAW 2>"$scratch/stderr" &
pid=$!
until_true "the program to get ready" logged "ReceiverApplication::run - ready"
main=$(find_windows --sync --onlyvisible --name "^${title}\$" | head -1)
[ -n "$main" ] || fail "no main window titled \"$title\""
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || xdotool windowfocus --sync "$main"
xdotool type --delay 40 -- "127.0.0.1:$port"
xdotool key Return
until_true "the sign-in box" logged "UIDirector::slotGetUsernamePassword"
until_true "the sign-in box's window" bash -c "[ \$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -ge 2 ]"
xdotool type --delay 40 -- "tester"
xdotool key Tab
xdotool type --delay 40 -- "secret"
xdotool key Return
until_true "the sign-in" logged "[Connect Task] Authenticated to sender Finished"
until_true "the display window" bash -c "xdotool search --onlyvisible --name '127\.0\.0\.1 - [0-9]+ fps' >/dev/null 2>&1"
window=$(find_windows --onlyvisible --name '127\.0\.0\.1 - [0-9]+ fps' | head -1)
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
until_true "the display window in front" bash -c "[ \"\$(xdotool getactivewindow 2>/dev/null)\" = $window ]"

# Every printable character of the US layout, row by row, unshifted then shifted, and a space.
keys='`1234567890-= ~!@#$%^&*()_+ qwertyuiop[]\ QWERTYUIOP{}| '"asdfghjkl;' "'ASDFGHJKL:" zxcvbnm,./ ZXCVBNM<>?'
# A first line shows the keyboard is the sender's; the keys' line follows once it has arrived.
xdotool type --delay 60 -- "ready"
xdotool key Return
until_true "the first line in the sender's xterm" grep -q -x -F -- "ready" "$scratch/typed.txt"
xdotool type --delay 60 -- "$keys"
xdotool key Return
keys_arrived() { [ "$(sed -n 2p "$scratch/typed.txt")" != "" ] && [ "$(wc -l <"$scratch/typed.txt")" -ge 2 ]; }
until_true "the keys' line in the sender's xterm" keys_arrived
got=$(sed -n 2p "$scratch/typed.txt")
[ "$got" = "$keys" ] || fail "typed under $model: \"$keys\"; the sender's xterm got \"$got\""
echo "$model: every printable US key reached the sender's xterm as itself"
