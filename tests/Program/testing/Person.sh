# A person's steps on the screen, sourced by Kit.sh; the steps on the main window read its id from
# $main.
#
# connect_to <host> <picture>: types the host into the launcher's field (it has the focus), in
# place of what it holds, and presses Return. The connect is this one's only when the program
# logs one more of it than before (an earlier connect to the same host has left its line in the
# log).
connect_lines() { grep -c -F -- "ZqMainUI::slotConnectToSender - host \"$1\"" "$log"; }
more_connects() { [ "$(connect_lines "$1")" -gt "$2" ]; }
connect_to() {
  local before
  before=$(connect_lines "$1")
  xdotool key ctrl+a
  xdotool type --delay 40 -- "$1"
  shot "$2-typed"
  xdotool key Return
  until_true "the connect of $1" more_connects "$1" "$before"
}
sign_ins() { grep -c -F "UIDirector::slotGetUsernamePassword" "$log"; }
# sign_in <sign-ins before> <picture> <user> <password>: the person waits for the program's sign-in
# box and types into it.
sign_in() {
  until_true "the sign-in box" more_than sign_ins "$1"
  until_true "the sign-in box's window" at_least visible_windows 2
  shot "$2"
  xdotool type --delay 40 -- "$3"
  xdotool key Tab
  xdotool type --delay 40 -- "$4"
  xdotool key Return
}
# The main window: viewable; brought in front (from minimised too); and at rest, viewable and
# neither moved nor resized for half a second, as while the window manager brings a minimised
# window back its geometry passes through other values.
main_viewable() { xwininfo -id "$main" 2>/dev/null | grep -q "Map State: IsViewable"; }
bring_main() {
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || xdotool windowactivate "$main" >/dev/null 2>&1
  until_true "the main window in front" main_viewable
}
main_geometry() { xwininfo -id "$main" 2>/dev/null | grep -E "Absolute upper-left|Width:|Height:|Map State"; }
main_at_rest() {
  local first
  first=$(main_geometry)
  grep -q "IsViewable" <<<"$first" || return 1
  sleep 0.25
  [ "$(main_geometry)" = "$first" ] || return 1
  sleep 0.25
  [ "$(main_geometry)" = "$first" ]
}
# into_host_field: the person brings the main window back and clicks into the launcher's host
# field, 76 pixels above the bottom of the fixed-size launcher, once the window holds still.
into_host_field() {
  bring_main
  until_true "the main window at rest" main_at_rest
  window_geometry "$main" || fail "the main window is gone"
  xdotool mousemove --sync $((window_x + 200)) $((window_y + window_h - 76)) click 1
}
# The program's question before a disconnect, a box titled "The Receiver"; answer_question <key>
# waits for it and answers with the key.
question() { find_windows --onlyvisible --maxdepth 2 --name "^The Receiver\$" | head -1; }
question_shown() { [ -n "$(question)" ]; }
no_question() { ! question_shown; }
answer_question() {
  until_true "the disconnect question" question_shown
  xdotool windowactivate --sync "$(question)" >/dev/null 2>&1
  xdotool key "$1"
}
# An error box bears the program's name, as the main window does. dismiss_error <id> [picture]:
# the program logs the box's id as it shows it; the person sees it on top (picture), and Return
# closes it, which the program logs too. The program logs the close as it lets the box go, and the
# X server and the window manager take the box off the screen a moment later: until then the box,
# modal over the main window, still takes the focus the main window is given, and the next key
# meant for the main window (a menu's) is lost with the box. The step ends once the box is gone.
box_window() { find_windows --onlyvisible --name "^${title}\$" | grep -v -x "$main" | head -1; }
box_on_screen() { [ -n "$(box_window)" ]; }
no_box_on_screen() { ! box_on_screen; }
dismiss_error() {
  local id=$1
  until_true "error box $id" logged "ErrorHandler::displayMessage - error $id shown"
  until_true "error box $id on screen" box_on_screen
  [ -z "${2:-}" ] || shot "$2"
  # A box that has just mapped may not take the focus yet, and the key then goes to the window
  # behind it: the key is given again while the box is still on screen and has not closed.
  local tries deadline
  for tries in 1 2 3 4 5; do
    xdotool windowactivate --sync "$(box_window)" >/dev/null 2>&1
    xdotool key Return
    deadline=$((SECONDS + 2))
    while [ "$SECONDS" -lt "$deadline" ]; do
      logged "ErrorHandler::displayMessage - error $id closed" && break 2
      sleep 0.1
    done
    box_on_screen || break
  done
  until_true "error box $id closed by Return" logged "ErrorHandler::displayMessage - error $id closed"
  until_true "error box $id off the screen" no_box_on_screen
  if [ "${kit_log_stamps:-0}" = 1 ]; then
    local closed
    closed=$(stamped "ErrorHandler::displayMessage - error $id closed" "$(count "error $id closed")") &&
      echo "${case:-}: error box $id left the screen $(($(now_ms) - closed)) ms after its close was logged"
  fi
}
# pointer_at <x> <y>: the pointer's shape (pointer-shape.py's line, whose digest digest gives) with
# the pointer at that point of $window, once the shape holds still over two reads: the program
# sets it as the move arrives.
pointer_at() {
  local now previous=
  window_geometry "$window" || fail "the window is gone"
  xdotool mousemove --sync $((window_x + $1 + 1)) $((window_y + $2 + 1))
  xdotool mousemove --sync $((window_x + $1)) $((window_y + $2))
  local deadline=$((SECONDS + bound))
  while :; do
    now=$(python3 "$kit/pointer-shape.py") || fail "the pointer's shape cannot be read"
    [ "$now" = "$previous" ] && break
    [ "$SECONDS" -lt "$deadline" ] || fail "the pointer's shape never held still"
    previous=$now
    sleep 0.2
  done
  echo "$now"
}
digest() { sed -n 's/.* digest //p' <<<"$1"; }
