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
# Usage: DevicesProgramTest.sh <telvane> <desktop-in-picture.py> <tone-in-wav.py> <artefacts folder>
#        <sender program> [sender options...]
# The sender is the simulator process or any program that takes its options (--sender-id,
# --desktop, --ports, --ca/--cert/--key), prints its lines and takes its commands
# (core/LegacyProtocol/Session/testing/DeviceConsole.h).
set -uo pipefail
telvane=$1
checker=$2
tone_checker=$3
artefacts=$4/devices
# The sender program and its own options: the simulator process, or any sender host like it.
sender=("${@:5}")
bound=120
width=320
height=200

for tool in xdotool xwininfo xclip ffmpeg python3 openssl; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"; exit 0; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/telvane-devices.XXXXXX")
pid=
senderpid=
senderin=
cleanup() {
  [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null
  [ -z "$senderin" ] || exec {senderin}>&-
  [ -z "$senderpid" ] || kill "$senderpid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $1" >&2
  [ -f "${log:-}" ] && cp "$log" "$artefacts/devices.log"
  [ -f "$scratch/stderr" ] && tail -5 "$scratch/stderr" >&2
  [ -f "$scratch/played.wav" ] && cp "$scratch/played.wav" "$artefacts/"
  for out in "$scratch"/sender-*.out; do
    [ -f "$out" ] && cp "$out" "$artefacts/"
  done
  screen_at_failure
  exit 1
}

. "$(dirname "${BASH_SOURCE[0]}")/ProgramHome.sh"
. "$(dirname "${BASH_SOURCE[0]}")/SenderPki.sh"
. "$(dirname "${BASH_SOURCE[0]}")/FindWindows.sh"
. "$(dirname "${BASH_SOURCE[0]}")/PersonSteps.sh"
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


# The sender runs until its input closes; this shell holds its input open on a descriptor. Each
# start has an output file of its own (sender-1.out, sender-2.out).
starts=0
out=
start_sender() {
  starts=$((starts + 1))
  out="$scratch/sender-$starts.out"
  rm -f "$scratch/sender.in"
  mkfifo "$scratch/sender.in"
  "${sender[@]}" --sender-id devices --desktop "$width" "$height" --ports "$tcp" "$ssl" --ca "$scratch/ca.pem" \
    --cert "$scratch/sender.pem" --key "$scratch/sender.key" <"$scratch/sender.in" >"$out" 2>&1 &
  senderpid=$!
  exec {senderin}>"$scratch/sender.in"
  until_true "the sender to get ready" grep -q '^ready' "$out"
}
said() { grep -q -x -F -- "$1" "$out"; }
tell() { echo "$1" >&"$senderin"; }

# Two free ports for the sender, kept by every start of it.
read -r tcp ssl < <(python3 -c '
import socket
a, b = socket.socket(), socket.socket()
a.bind(("127.0.0.1", 0)); b.bind(("127.0.0.1", 0))
print(a.getsockname()[1], b.getsockname()[1])')
start_sender

cat >"$scratch/sender.telvane" <<CONNECTION
Telvane.Session.0.IsConnectOnStartup=1
Telvane.Session.0.Hostname=127.0.0.1:$ssl
Telvane.Session.0.Username=tester
Telvane.Session.0.Password=secret
Telvane.Session.0.PasswordFormat=Clear
CONNECTION
"$telvane" Telvane.Log.Level=DEBUG "Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem" \
  "$scratch/sender.telvane" 2>"$scratch/stderr" &
pid=$!
until_true "the main window" logged "The main window is shown"
title=$("$telvane" -version 2>&1 | sed -n '1s/ - .*//p')
# The connect on start-up minimises the main window, maybe before it is looked for: its id is
# taken whether it is shown or not.
main_found() { main=$(find_windows --name "^${title}\$" | head -1); [ -n "$main" ]; }
until_true "a main window titled \"$title\"" main_found

display_window() {
  window=$(find_windows --onlyvisible --name "127\.0\.0\.1 - [0-9]+ fps" | head -1)
  [ -n "$window" ]
}
# Takes pictures of the display window until one shows the desktop; sets left, top (the desktop's
# first pixel on the screen) and scale_x, scale_y (screen pixels per desktop pixel, times 1000).
shows_desktop() {
  local picture=$1 info x y w h verdict
  info=$(xwininfo -id "$window" 2>/dev/null) || return 1
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/.*Width: *//p' <<<"$info")
  h=$(sed -n 's/.*Height: *//p' <<<"$info")
  [ -n "$w" ] || return 1
  ffmpeg -loglevel error -f x11grab -draw_mouse 0 -video_size "${w}x${h}" -i "${DISPLAY}+${x},${y}" -frames:v 1 \
    -y "$picture" || return 1
  verdict=$(python3 "$checker" "$picture" "$width" "$height" --box) || return 1
  read -r _ bl bt br bb < <(grep '^box ' <<<"$verdict")
  left=$((x + bl))
  top=$((y + bt))
  scale_x=$(((br - bl + 1) * 1000 / width))
  scale_y=$(((bb - bt + 1) * 1000 / height))
}
until_true "the display window" display_window
until_true "the desktop in the display window" shows_desktop "$artefacts/1-desktop.png"
echo "the desktop is shown at $left,$top (scale ${scale_x}/1000 x ${scale_y}/1000)"

# mouse: a left click at the desktop point (37, 151), through the window's scale.
until_true "the keyboard-and-mouse device" said "device keyboard-mouse"
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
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
key_sent() { said "input handleDirectKeyInput($1,2,$2,false)"; }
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
until_true "the clipboard device" said "device clipboard"
until_true "the clipboard's enabling" logged "clipboard enabled"
mine="Grüße vom Empfänger 42"
printf '%s' "$mine" | xclip -selection clipboard -i
until_true "the copied text at the sender" said "clipboard-text $mine"
echo "clipboard: the sender got \"$mine\""

# clipboard, the sender to this display.
theirs="Vom Sender: ça marche ✓"
tell "clipboard $theirs"
until_true "the sender's offer" said "clipboard-offered"
pasted() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$theirs" ]; }
until_true "the sender's text in this display's clipboard" pasted
echo "clipboard: this display pastes \"$theirs\""

# audio: a second of 440 Hz, written by the program's ALSA device to played.wav.
until_true "the audio device" said "device audio"
tell "tone 440 1000"
until_true "the tone's end at the sender" grep -q -x -e "tone-played" -e "error tone: .*" "$out"
said "tone-played" || fail "the sender could not play: $(grep '^error tone' "$out")"
tone_written() { verdict=$(python3 "$tone_checker" "$scratch/played.wav" 440 800); }
until_true "the tone in the played file ($(python3 "$tone_checker" "$scratch/played.wav" 440 800))" tone_written
echo "audio: $verdict"
cp "$scratch/played.wav" "$artefacts/played.wav" 2>/dev/null

# restart: the sender crashes. Without a reconnect cookie from the sender the program ends the
# session once the sender no longer answers (as for any sender that is gone) and tells the person
# in a box of its own title over the main window; once answered, the program is still up.
first=$out
before=$(wc -l <"$log")
kill -KILL "$senderpid"
wait "$senderpid" 2>/dev/null
exec {senderin}>&-
senderin=
ended() { tail -n +$((before + 1)) "$log" | grep -q -F "Disconnected from 127.0.0.1"; }
until_true "the program to end the session with the lost sender" ended
others() { find_windows --onlyvisible --name "^${title}\$" | grep -v -x -F "$main"; }
box_shown() { others >/dev/null; }
until_true "the lost-connection box" box_shown
shot 3-sender-down
box=$(others | head -1)
xdotool windowactivate --sync "$box" >/dev/null 2>&1
xdotool key Return
box_gone() { ! others >/dev/null; }
until_true "the box to close" box_gone
kill -0 "$pid" 2>/dev/null || fail "the program ended with the lost sender"
shot 4-after-the-box
echo "restart: the lost session ended and was reported; the program is still up"

cp "$log" "$artefacts/devices.log"
cp "$first" "$artefacts/"
echo "passed; pictures in $artefacts"
