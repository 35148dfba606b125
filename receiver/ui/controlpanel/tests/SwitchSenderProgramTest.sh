#!/usr/bin/env bash
# A person at the launcher of the real program, on an X display with a window manager
# (run-with-xvfb.sh, then with-window-manager.sh), against two sender simulators: A, whose CA the
# program trusts, and B, with a CA of its own and a desktop of another size. Over one start:
#   pointer  connected to A, the pointer over the remote picture has the shape it has on a fresh
#            start, and off the picture the forbidden one; after a Disconnect from the Connection
#            menu and a new connect to A, the pointer over the picture is again not the forbidden
#            one (the shapes are read from the X server through XFixes);
#   switch   with A's session running, the person types B's address into the host field and
#            presses Return once: one connect request, B's certificate question (answered yes),
#            B's sign-in, and B's desktop in the display window, with no error box on the way.
# Pictures go to artefacts/switch-sender.
# Usage: SwitchSenderProgramTest.sh <telvane> <senderSimulatorProcess> <windowCloser>
#        <pointer-shape.py> <desktop-in-picture.py> <artefacts folder>
set -uo pipefail
telvane=$1
simulator=$2
closer=$3
pointer_shape=$4
checker=$5
artefacts=$6/switch-sender
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
director_tests="$here/../../../director/tests"
bound=120

for tool in xdotool xwininfo ffmpeg python3 openssl; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"; exit 0; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/telvane-switch-sender.XXXXXX")
pid=
senders=()
cleanup() {
  [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null
  exec 3>&- 4>&- 2>/dev/null
  for sender in "${senders[@]}"; do
    kill "$sender" 2>/dev/null
    wait "$sender" 2>/dev/null
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $1" >&2
  [ -f "${log:-}" ] && cp "$log" "$artefacts/switch-sender.log" && tail -30 "$log" >&2
  [ -f "$scratch/stderr" ] && tail -5 "$scratch/stderr" >&2
  screen_at_failure
  exit 1
}

. "$director_tests/ProgramHome.sh"
. "$director_tests/SenderPki.sh"
. "$director_tests/FindWindows.sh"
. "$director_tests/PersonSteps.sh"
make_sender_pki "$scratch" || fail "no test CA and sender certificate"

# start_sender <name> <fd> <width> <height> [options]: a simulator serving until the fifo on the
# fd closes, taking the password "secret"; its ssl port in ${port[<name>]}.
declare -A port
start_sender() {
  local name=$1 fd=$2 width=$3 height=$4
  shift 4
  mkfifo "$scratch/$name.in"
  "$simulator" --sender-id "$name" --password secret --desktop "$width" "$height" "$@" \
    <"$scratch/$name.in" >"$scratch/$name.out" 2>"$scratch/$name.err" &
  senders+=($!)
  eval "exec $fd>\"\$scratch/\$name.in\""
  until_true "the simulator $name" grep -q '^ready' "$scratch/$name.out"
  port[$name]=$(sed -n 's/^ssl .* -p \([0-9][0-9]*\).*/\1/p' "$scratch/$name.out" | head -1)
  [ -n "${port[$name]}" ] || fail "no port in the proxies of $name: $(cat "$scratch/$name.out")"
}
start_sender alpha 3 320 240 --ca "$scratch/ca.pem" --cert "$scratch/sender.pem" --key "$scratch/sender.key"
start_sender beta 4 400 300
first="127.0.0.1:${port[alpha]}"
# Another name of this machine's loopback address: the program takes it for another host.
second="127.1:${port[beta]}"

title=$("$telvane" -version 2>&1 | sed -n '1s/ - .*//p')
# Display windows open maximised: larger than the desktops, so that the view has room beside the
# picture.
"$telvane" Telvane.Log.Level=DEBUG "Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem" \
  Telvane.WindowMode=maximized 2>"$scratch/stderr" &
pid=$!
until_true "the program to get ready" logged "ReceiverApplication::run - ready"
main=$(find_windows --sync --onlyvisible --name "^${title}\$" | head -1)
[ -n "$main" ] || fail "no main window titled \"$title\""
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || xdotool windowfocus --sync "$main"

count() { grep -c -F -- "$1" "$log"; }
more_lines() { [ "$(count "$1")" -gt "$2" ]; }
# display_window <host pattern>: the display window of a session with that host (its title carries
# the host and the frame rate), in $window.
display_window() {
  window=$(find_windows --onlyvisible --maxdepth 2 --name "[( ]$1 - [0-9]+ fps" | head -1)
  [ -n "$window" ]
}
no_display_window() { [ -z "$(find_windows --onlyvisible --maxdepth 2 --name " - [0-9]+ fps")" ]; }
# into_host_field: the person clicks into the launcher's host field, 76 pixels above the bottom of
# the fixed-size launcher, having minimised the maximised display window that covers it.
into_host_field() {
  local info x y h
  if display_window "[^ ]*"; then
    xdotool windowminimize --sync "$window" >/dev/null 2>&1
  fi
  bring_main
  until_true "the main window at rest" main_at_rest
  info=$(xwininfo -id "$main")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  h=$(sed -n 's/.*Height: *//p' <<<"$info")
  xdotool mousemove --sync $((x + 200)) $((y + h - 76)) click 1
}
# connect_and_sign_in <address> <host> <picture>: Return on the address, the sign-in if asked,
# and the session's display window.
connect_and_sign_in() {
  local address=$1 host=$2 picture=$3 before
  before=$(sign_ins)
  connect_to "$address" "$picture"
  asked_or_shown() { display_window "$host" || more_than sign_ins "$before"; }
  until_true "the display window or a sign-in box" asked_or_shown
  display_window "$host" || sign_in "$before" "$picture-sign-in" tester secret
  until_true "the display window of $host" display_window "$host"
}
# pointer_at <x> <y>: the pointer's shape (its digest) with the pointer at that point of the
# display window, once the shape holds still over two reads: the program sets it as the move
# arrives.
pointer_at() {
  local info wx wy now previous=
  info=$(xwininfo -id "$window")
  wx=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  wy=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  xdotool mousemove --sync $((wx + $1 + 1)) $((wy + $2 + 1))
  xdotool mousemove --sync $((wx + $1)) $((wy + $2))
  local deadline=$((SECONDS + bound))
  while :; do
    now=$(python3 "$pointer_shape") || fail "the pointer's shape cannot be read"
    [ "$now" = "$previous" ] && break
    [ "$SECONDS" -lt "$deadline" ] || fail "the pointer's shape never held still"
    previous=$now
    sleep 0.2
  done
  echo "$now"
}
digest() { sed -n 's/.* digest //p' <<<"$1"; }
# The window's size and where the remote picture lies in it.
picture_box() {
  local picture="$artefacts/$1.png" out=
  local deadline=$((SECONDS + bound))
  until window_picture "$window" "$picture" && out=$(python3 "$checker" "$picture" "$2" "$3" --box); do
    [ "$SECONDS" -lt "$deadline" ] || fail "the display window never showed the ${2}x$3 desktop: $out"
    sleep 0.5
  done
  box=($(sed -n 's/^box //p' <<<"$out"))
}

# pointer
connect_and_sign_in "$first" "127\.0\.0\.1" 1-alpha
picture_box 1-alpha-window 320 240
on_first=$(pointer_at $(((box[0] + box[2]) / 2)) $(((box[1] + box[3]) / 2)))
echo "over the picture, first session: $on_first"
off=
if [ "${box[2]}" -lt $((window_w - 2)) ]; then
  off=$(pointer_at $((box[2] + 2)) $(((box[1] + box[3]) / 2)))
elif [ "${box[3]}" -lt $((window_h - 2)) ]; then
  off=$(pointer_at $(((box[0] + box[2]) / 2)) $((box[3] + 2)))
fi
[ -n "$off" ] || fail "the display window (${window_w}x$window_h) has no place beside the picture (${box[*]})"
echo "beside the picture: $off"
[ "$(digest "$off")" != "$(digest "$on_first")" ] || fail "the pointer beside the picture is the one over it"
on_again=$(pointer_at $(((box[0] + box[2]) / 2)) $(((box[1] + box[3]) / 2)))
[ "$(digest "$on_again")" = "$(digest "$on_first")" ] ||
  fail "back over the picture the pointer is $on_again, not $on_first"
shot 1-pointer

# The person disconnects from the Connection menu (Alt+C, then D) and connects to A again.
bring_main
before_menu=$(window_ids)
ended=$(count "Disconnected from 127.0.0.1")
xdotool key alt+c
until_true "the Connection menu" more_windows
xdotool key d
until_true "the session's end" more_lines "Disconnected from 127.0.0.1" "$ended"
until_true "the display window to go" no_display_window
into_host_field
connect_and_sign_in "$first" "127\.0\.0\.1" 2-alpha-again
picture_box 2-alpha-again-window 320 240
on_second=$(pointer_at $(((box[0] + box[2]) / 2)) $(((box[1] + box[3]) / 2)))
echo "over the picture, second session: $on_second"
shot 2-pointer
[ "$(digest "$on_second")" != "$(digest "$off")" ] ||
  fail "after a new connect the pointer over the picture is the forbidden one ($on_second)"
[ "$(digest "$on_second")" = "$(digest "$on_first")" ] ||
  fail "after a new connect the pointer over the picture is $on_second, not $on_first"
echo "pointer: over the picture as on a fresh start, also after a disconnect and a new connect"

# switch
errors=$(count "ErrorHandler::displayMessage - error")
signed=$(count "[Connect Task] Authenticated to sender Finished")
into_host_field
before=$(sign_ins)
before_menu=$(window_ids)
connect_to "$second" 3-beta
until_true "B's certificate question" some_new_window
prompt=$(new_windows | head -1)
shot 3-certificate-question
xdotool windowactivate --sync "$prompt" >/dev/null 2>&1
# Yes, by its underlined letter.
xdotool key alt+y
sign_in "$before" 3-beta-sign-in tester secret
until_true "B's sign-in" more_lines "[Connect Task] Authenticated to sender Finished" "$signed"
until_true "the display window of B" display_window "127\\.1"
picture_box 3-beta-window 400 300
shot 3-beta
[ "$(count "ErrorHandler::displayMessage - error")" = "$errors" ] ||
  fail "an error box showed on the switch: $(grep -F "ErrorHandler::displayMessage - error" "$log" | tail -1)"
steps=$(grep -c -E "UIDirector::connectToSender - +host: " "$log")
[ "$steps" = 3 ] || fail "$steps connect steps in the run, not 3 (A, A again, B)"
echo "switch: one Return, B's certificate question and sign-in, B's desktop and no error box"

# Closing the main window with B's session running asks first; the person answers OK.
bring_main
"$closer" "$title" "$bound" || fail "could not close the main window"
until_true "the disconnect question" question_shown
xdotool windowactivate --sync "$(question)" >/dev/null 2>&1
xdotool key Return
deadline=$((SECONDS + bound))
while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after its window closed"
wait "$pid"
status=$?
pid=
[ "$status" = 0 ] || fail "status $status: $(tail -5 "$scratch/stderr")"
echo "passed; pictures in $artefacts"
