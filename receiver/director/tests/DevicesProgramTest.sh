#!/usr/bin/env bash
# The telvane program on an X display with a window manager, connected to a sender from a
# connection file, carries a person's input, the clipboard and the sender's sound, and survives
# the sender's crash. In sequence, over one start of the program:
#   mouse      a click at a point of the display window reaches the sender's keyboard-and-mouse
#              device at the matching desktop point (left button down and up);
#   keys       text typed into the window reaches it as the keys' remote indices, down and up;
#   clipboard  text copied on this display (xclip) reaches the sender, and the sender's copied
#              text can be pasted here (xclip reads it), non-ASCII letters included;
#   audio      a 440 Hz tone from the sender plays through ALSA (its file plugin, from the
#              program's own HOME) and the written file holds that tone;
#   lost       the sender is killed: the program ends the session, tells the person and stays up.
# Pictures of each state go to the artefacts folder (devices/).
# Usage: DevicesProgramTest.sh <tone-in-wav.py> [sender program [sender options...]]
# The sender is the simulator process (unless given) or any program that takes its options (--sender-id,
# --desktop, --ports, --ca/--cert/--key), prints its lines and takes its commands
# (core/LegacyProtocol/Session/testing/DeviceConsole.h).
. "$TELVANE_PROGRAM_KIT/Kit.sh"
tone_checker=$1
# The sender program and its own options: the simulator process, or any sender host like it.
sender=("${@:2}")
[ "${#sender[@]}" -gt 0 ] || sender=("$simulator")
require_tools xdotool xwininfo xclip ffmpeg python3 openssl
kit_start devices devices
width=320
height=200
on_failure() {
  local out
  [ -f "$scratch/played.wav" ] && cp "$scratch/played.wav" "$artefacts/"
  for out in "$scratch"/sender-*.out; do
    [ -f "$out" ] && cp "$out" "$artefacts/"
  done
}
make_sender_pki "$scratch" || fail "no test CA and sender certificate"

# ALSA's default device, for the program only: its file plugin writes what is played to a WAV file.
cat >"$HOME/.asoundrc" <<ASOUND
pcm.!default {
  type file
  slave.pcm "null"
  file "$scratch/played.wav"
  format "wav"
}
ASOUND


# Each start of the sender has an output file of its own (sender-1.out, sender-2.out), in $out.
starts=0
out=
start_devices_sender() {
  starts=$((starts + 1))
  out="$scratch/sender-$starts.out"
  start_sender "sender-$starts" "${sender[@]}" --sender-id devices --desktop "$width" "$height" --ports "$tcp" "$ssl" \
    --ca "$scratch/ca.pem" --cert "$scratch/sender.pem" --key "$scratch/sender.key"
}
sender_said() { said "sender-$starts" "$1"; }

# Two free ports for the sender, kept by every start of it. Another test may take one between
# their choice and the sender's bind ("Address already in use"): two others are chosen then.
for attempt in 1 2 3 4 5; do
  read -r tcp ssl < <(python3 -c '
import socket
a, b = socket.socket(), socket.socket()
a.bind(("127.0.0.1", 0)); b.bind(("127.0.0.1", 0))
print(a.getsockname()[1], b.getsockname()[1])')
  senders_may_end=1
  start_devices_sender && break
  grep -q "already in use" "$scratch/sender-$starts.err" && [ "$attempt" -lt 5 ] ||
    fail "the sender ended before it was ready: $(tail -5 "$scratch/sender-$starts.err" | tr '\n' ' ')"
done
senders_may_end=

connection_file "$scratch/sender.telvane" "127.0.0.1:$ssl"
start_program Telvane.Log.Level=DEBUG "Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem" \
  "$scratch/sender.telvane"
until_true "the main window" logged "The main window is shown"
find_main

# Takes pictures of the display window until one shows the desktop; sets left, top (the desktop's
# first pixel on the screen) and scale_x, scale_y (screen pixels per desktop pixel, times 1000).
shows_desktop() {
  local bl bt br bb
  desktop_shown "$window" "$1" "$width" "$height" --box || return 1
  read -r _ bl bt br bb < <(grep '^box ' <<<"$verdict")
  left=$((window_x + bl))
  top=$((window_y + bt))
  scale_x=$(((br - bl + 1) * 1000 / width))
  scale_y=$(((bb - bt + 1) * 1000 / height))
}
until_true "the display window" display_window
until_true "the desktop in the display window" shows_desktop "$artefacts/1-desktop.png"
echo "the desktop is shown at $left,$top (scale ${scale_x}/1000 x ${scale_y}/1000)"

# mouse: a left click at the desktop point (37, 151), through the window's scale.
until_true "the keyboard-and-mouse device" sender_said "device keyboard-mouse"
activate "$window"
px=37
py=151
target_x=$((left + px * scale_x / 1000 + scale_x / 2000))
target_y=$((top + py * scale_y / 1000 + scale_y / 2000))
xdotool mousemove --sync "$target_x" "$target_y"
# The press and the release arrive at the point (within a pixel where the window scales).
mouse_at() {
  local type=$1 line mx my
  while read -r line; do
    mx=$(sed -n 's/^input handleMouseEvent([0-9]*,\(-*[0-9]*\),.*/\1/p' <<<"$line")
    my=$(sed -n 's/^input handleMouseEvent([0-9]*,-*[0-9]*,\(-*[0-9]*\),.*/\1/p' <<<"$line")
    [ $((mx - px)) -le 1 ] && [ $((px - mx)) -le 1 ] && [ $((my - py)) -le 1 ] && [ $((py - my)) -le 1 ] && return 0
  done < <(grep "^input handleMouseEvent($type,[-0-9]*,[-0-9]*,0)\$" "$out")
  return 1
}
# A click is made again while none has arrived (once every few seconds): input that comes before
# the session accepts it is dropped, as a person's would be.
clicks=0
clicked() {
  mouse_at 0 && return 0
  if [ $((clicks % 40)) = 0 ]; then
    # At the point each time: a warp of the pointer elsewhere (seen once, after the move had
    # reached the sender) would otherwise send every later click to the wrong place.
    xdotool mousemove "$target_x" "$target_y" click 1
  fi
  clicks=$((clicks + 1))
  return 1
}
until_true "the left button's press at ($px, $py)" clicked
until_true "the left button's release at ($px, $py)" mouse_at 1
shot 2-clicked
echo "mouse: $(grep -c '^input handleMouseEvent' "$out") mouse events, the click at ($px, $py)"

# keys: "Ab1" is Shift, A, B and 1 by their remote indices (83, 27, 28, 18), each down and up.
key_sent() { sender_said "input handleDirectKeyInput($1,2,$2,false)"; }
keys_sent() {
  local index
  for index in "$@"; do
    key_sent 0 "$index" && key_sent 1 "$index" || return 1
  done
}
typed=0
typed_keys() {
  keys_sent 83 27 28 18 && return 0
  if [ $((typed % 40)) = 0 ]; then
    xdotool type --delay 80 -- "Ab1"
  fi
  typed=$((typed + 1))
  return 1
}
until_true "the keys of \"Ab1\"" typed_keys
echo "keys: $(grep -c '^input handleDirectKeyInput' "$out") direct key events for \"Ab1\""

# clipboard, this display to the sender.
until_true "the clipboard device" sender_said "device clipboard"
until_true "the clipboard's enabling" logged "clipboard enabled"
mine="Grüße vom Empfänger 42"
printf '%s' "$mine" | xclip -selection clipboard -i
until_true "the copied text at the sender" sender_said "clipboard-text $mine"
echo "clipboard: the sender got \"$mine\""

# clipboard, the sender to this display.
theirs="Vom Sender: ça marche ✓"
tell "sender-$starts" "clipboard $theirs"
until_true "the sender's offer" sender_said "clipboard-offered"
pasted() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$theirs" ]; }
until_true "the sender's text in this display's clipboard" pasted
echo "clipboard: this display pastes \"$theirs\""

# audio: a second of 440 Hz, written by the program's ALSA device to played.wav.
until_true "the audio device" sender_said "device audio"
tell "sender-$starts" "tone 440 1000"
until_true "the tone's end at the sender" grep -q -x -e "tone-played" -e "error tone: .*" "$out"
sender_said "tone-played" || fail "the sender could not play: $(grep '^error tone' "$out")"
tone_written() { verdict=$(python3 "$tone_checker" "$scratch/played.wav" 440 800); }
until_true "the tone in the played file ($(python3 "$tone_checker" "$scratch/played.wav" 440 800))" tone_written
echo "audio: $verdict"
cp "$scratch/played.wav" "$artefacts/played.wav" 2>/dev/null

# restart: the sender crashes. Without a reconnect cookie from the sender the program ends the
# session once the sender no longer answers (as for any sender that is gone) and tells the person
# in a box of its own title over the main window; once answered, the program is still up.
first=$out
before=$(wc -l <"$log")
stop_sender "sender-$starts" KILL
ended() { tail -n +$((before + 1)) "$log" | grep -q -F "Disconnected from 127.0.0.1"; }
until_true "the program to end the session with the lost sender" ended
until_true "the lost-connection box" box_on_screen
shot 3-sender-down
activate "$(box_window)"
xdotool key Return
no_box() { ! box_on_screen; }
until_true "the box to close" no_box
kill -0 "$pid" 2>/dev/null || fail "the program ended with the lost sender"
shot 4-after-the-box
echo "restart: the lost session ended and was reported; the program is still up"

cp "$log" "$artefacts/devices.log"
cp "$first" "$artefacts/"
echo "passed; pictures in $artefacts"
