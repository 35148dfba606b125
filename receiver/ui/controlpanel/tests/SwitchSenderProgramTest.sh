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
. "$TELVANE_PROGRAM_KIT/Kit.sh"
require_tools xdotool xwininfo xprop ffmpeg python3 openssl
kit_start switch-sender switch-sender
make_sender_pki "$scratch" || fail "no test CA and sender certificate"

# start_simulator <name> <width> <height> [options]: a simulator taking the password "secret"; its
# ssl port in ${port[<name>]}.
declare -A port
start_simulator() {
  local name=$1 width=$2 height=$3
  shift 3
  start_sender "$name" "$simulator" --sender-id "$name" --password secret --desktop "$width" "$height" "$@"
  port[$name]=$(sender_port "$name" ssl)
}
start_simulator alpha 320 240 --ca "$scratch/ca.pem" --cert "$scratch/sender.pem" --key "$scratch/sender.key"
start_simulator beta 400 300
first="127.0.0.1:${port[alpha]}"
# Another name of this machine's loopback address: the program takes it for another host.
second="127.1:${port[beta]}"

# Display windows open maximised: larger than the desktops, so that the view has room beside the
# picture.
start_program Telvane.Log.Level=DEBUG "Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem" \
  Telvane.WindowMode=maximized
wait_ready
find_main --sync --onlyvisible
activate "$main"

# into_the_launcher: the person minimises the maximised display window that covers the launcher
# and clicks into its host field.
into_the_launcher() {
  if display_window "[^ ]*"; then
    xdotool windowminimize --sync "$window" >/dev/null 2>&1
  fi
  into_host_field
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
# maximised_at_rest: $window carries the window manager's maximised state and has neither moved
# nor been resized for half a second. The window maps first and is maximised a moment later, and
# its picture moves to the middle then: a box taken before would put the pointer beside it.
window_place() { xwininfo -id "$window" 2>/dev/null | grep -E "Absolute upper-left|Width:|Height:"; }
maximised_at_rest() {
  local state first
  state=$(xprop -id "$window" _NET_WM_STATE 2>/dev/null)
  grep -q "_NET_WM_STATE_MAXIMIZED_HORZ" <<<"$state" && grep -q "_NET_WM_STATE_MAXIMIZED_VERT" <<<"$state" ||
    return 1
  first=$(window_place)
  sleep 0.25
  [ "$(window_place)" = "$first" ] || return 1
  sleep 0.25
  [ "$(window_place)" = "$first" ]
}
# The window's size and where the remote picture lies in it, once the window is maximised and
# the picture is in the same place in two pictures in a row (the view draws the new size a moment
# after it gets it).
picture_box() {
  local picture="$artefacts/$1.png" previous=
  verdict=
  until_true "the display window maximised and at rest" maximised_at_rest
  local deadline=$((SECONDS + bound))
  while :; do
    if desktop_shown "$window" "$picture" "$2" "$3" --box; then
      box=($(sed -n 's/^box //p' <<<"$verdict"))
      [ "${box[*]}" = "$previous" ] && return
      previous=${box[*]}
    fi
    [ "$SECONDS" -lt "$deadline" ] || fail "the display window never showed the ${2}x$3 desktop in one place: $verdict"
    sleep 0.3
  done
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
ended=$(count "Disconnected from 127.0.0.1")
disconnect_by_menu
until_true "the session's end" more_lines "Disconnected from 127.0.0.1" "$ended"
until_true "the display window to go" no_display_window
into_the_launcher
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
into_the_launcher
before=$(sign_ins)
before_menu=$(window_ids)
connect_to "$second" 3-beta
until_true "B's certificate question" some_new_window
prompt=$(new_windows | head -1)
shot 3-certificate-question
activate "$prompt"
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
close_program confirm
echo "passed; pictures in $artefacts"
