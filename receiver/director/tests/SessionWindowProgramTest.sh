#!/usr/bin/env bash
# A person works with a running session of the telvane program on an X display with a window
# manager, against the sender simulator, with the disconnect warning on. Over one start:
#   menus       the Connection, View and Image Quality menus of the main window's menu bar open by
#               their Alt letter and by a click while the display window was last in front, each
#               for that window (the program's log says so); View switches the window to full
#               screen and back to windowed; Image Quality does not offer its Change... for the
#               simulator's pictures, which are lossless; Connection's "Send Ctrl-Alt-Del", chosen
#               by its letter and by a click, reaches the simulator as Control, Alt and Delete and
#               leaves the display window in front; Connection disconnects, and the display window
#               goes;
#   close       after a connect from the launcher, the display window's close button in its frame
#               asks whether to disconnect: Cancel keeps the session, OK ends it and the window goes;
#   setup key   after another connect, setup mode from the Connection menu and the key C in the
#               display window ask the same question: OK ends the session and the window goes.
# Closing the main window then ends the program with status 0. Pictures go to artefacts/session-window.
. "$TELVANE_PROGRAM_KIT/Kit.sh"
require_tools xdotool xwininfo xprop ffmpeg python3 openssl
kit_start session-window session-window
make_sender_pki "$scratch" || fail "no test CA and sender certificate"

# The simulator takes the password "secret".
start_sender simulator "$simulator" --sender-id session-window --password secret --desktop 320 200 \
  --ca "$scratch/ca.pem" --cert "$scratch/sender.pem" --key "$scratch/sender.key"
address="127.0.0.1:$(sender_port simulator ssl)"
connection_file "$scratch/sender.telvane" "$address"
start_program Telvane.Log.Level=DEBUG "Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem" \
  Telvane.IsDisconnectWarningEnabled=1 "$scratch/sender.telvane"
until_true "the main window" logged "The main window is shown"
find_main
# The person puts the display window in front; the program has heard of it (focus) since the
# session began ($focus_lines: the lines of the sessions that ended before).
focus_lines=0
in_front() {
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] &&
    more_lines "UIDirector::slotFocusIn - the window of session 0 is in front" "$focus_lines"
}
to_display_window() {
  activate "$window"
  until_true "the display window in front" in_front
}
ended_sessions=0
# The session has ended (the menu, the close button or the key), and its window is gone.
session_ended() {
  ended_sessions=$((ended_sessions + 1))
  until_true "the disconnect" at_least_lines "UIDirector::disconnect - session 0" "$ended_sessions"
  until_true "the session's end" at_least_lines "Disconnected from 127.0.0.1" "$ended_sessions"
  until_true "the display window to go" no_display_window
  focus_lines=$(count "UIDirector::slotFocusIn - the window of session 0 is in front")
}

fullscreen() { xprop -id "$window" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN; }
windowed() {
  ! fullscreen && xwininfo -id "$window" 2>/dev/null | grep -q "Map State: IsViewable" &&
    [ "$(window_size "$window")" != "$(root_size)" ]
}
# The close button at the right end of the window manager's title bar, over the window.
close_by_frame() {
  local extents left right top bottom placed= now deadline=$((SECONDS + bound))
  # A display window just shown may still be on its way to its saved place, and a click where its
  # button was goes elsewhere: the button is looked for once the window has stayed put a moment.
  while :; do
    window_geometry "$window" || fail "the display window is gone"
    now="$window_x $window_y $window_w $window_h"
    [ "$now" != "$placed" ] || break
    [ "$SECONDS" -lt "$deadline" ] || fail "the display window did not stay put"
    placed=$now
    sleep 0.3
  done
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p')
  IFS=', ' read -r left right top bottom <<<"$extents"
  [ -n "$top" ] && [ "$top" -gt 4 ] || fail "the display window has no title bar (frame extents \"$extents\")"
  xdotool mousemove --sync $((window_x + window_w + right - top / 2 - 1)) $((window_y - top / 2)) click 1
}
# A connect from the launcher: the host typed into its field, Return, and the sign-in typed into
# the box the program shows, unless the sign-in of the run's first connect still stands.
connect_again() {
  local picture=$1 sign_ins_before
  # The menus had the keyboard last: the person clicks into the host field first.
  into_host_field
  sign_ins_before=$(sign_ins)
  connect_to "$address" "$picture"
  asked_or_shown() { display_window || more_than sign_ins "$sign_ins_before"; }
  until_true "the display window or a sign-in box" asked_or_shown
  if ! display_window; then
    sign_in "$sign_ins_before" "$picture-sign-in" tester secret
  fi
  until_true "the display window" display_window
}

# The sender has printed Control, Alt and Delete, each pressed and let go, <times> times since the
# start, and the display window is in front again.
ctrl_alt_del_reached() {
  local times=$1
  keys_at_sender() {
    local key
    for key in "0,2,16" "0,2,86" "0,2,88" "1,2,16" "1,2,86" "1,2,88"; do
      [ "$(grep -c -x -F "input handleDirectKeyInput($key,false)" "$scratch/simulator.out")" -ge "$times" ] || return 1
    done
  }
  until_true "Ctrl-Alt-Del at the sender ($times)" keys_at_sender
  active_display_window() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]; }
  until_true "the display window in front after Ctrl-Alt-Del" active_display_window
}

# menus: each of the three opens by its letter (which tells where its title is), then by a click
# on its title; an item is chosen by its letter in the open menu.
until_true "the display window" display_window
to_display_window
shot 1-connected
by_letter c Connection
xdotool key s
ctrl_alt_del_reached 1
by_click Connection
shot 1-connection-menu-by-click
click_item Connection 2 3 1
ctrl_alt_del_reached 2
by_letter i "Image Quality"
shot 1-image-quality-menu-by-letter
# The simulator's pictures are RAW: their quality cannot be changed, so the letter of "Change..."
# opens no settings and Escape then closes the menu.
xdotool key c
xdotool key Escape
menu_closed_or_settings() { no_new_window || logged "UIDirector::slotShowSettings"; }
until_true "the Image Quality menu to close" menu_closed_or_settings
! logged "UIDirector::slotShowSettings" ||
  fail "Image Quality's Change... opened the settings although the session's pictures are lossless"
by_letter v View
shot 1-view-menu-by-letter
close_menu
by_click View
xdotool key f
until_true "the switch to full screen" logged "UIDirector::slotChangeWindowMode - 3 for session 0"
until_true "the display window in full screen" fullscreen
shot 2-full-screen
by_letter v View
xdotool key w
until_true "the switch back" logged "UIDirector::slotChangeWindowMode - 0 for session 0"
until_true "the display window windowed" windowed
shot 2-windowed-again
by_click "Image Quality"
close_menu
by_click Connection
shot 3-connection-menu-by-click
xdotool key d
session_ended
echo "menus: Connection, View and Image Quality open by Alt letter and by click for the display window;" \
  "full screen and back; no quality change for lossless pictures; Ctrl-Alt-Del and Disconnect reach the session"

# close
connect_again 4-connect
to_display_window
close_by_frame
until_true "the disconnect question" question_shown
shot 4-close-question
answer_question Escape
until_true "the question to close" no_question
display_window || fail "Cancel took the display window away"
[ "$(count "UIDirector::disconnect - session 0")" = "$ended_sessions" ] || fail "Cancel disconnected the session"
to_display_window
close_by_frame
answer_question Return
session_ended
echo "close: the frame's close button asks; Cancel keeps the session, OK ends it and the window goes"

# setup key
connect_again 5-connect
to_display_window
by_letter c Connection
xdotool key e
until_true "setup mode" logged "UIDirector::enableQuasiMode - setup mode on"
to_display_window
before=$(count "UIDirector::slotQuasiKey - 8")
xdotool key c
until_true "the setup-mode key C" more_lines "UIDirector::slotQuasiKey - 8" "$before"
until_true "the disconnect question of the key" question_shown
shot 5-setup-key-question
answer_question Return
session_ended
echo "setup key: C asks, OK ends the session and the window goes"

# No session is connected now: closing the main window ends the program without a question.
bring_main
close_program
cp "$log" "$artefacts/session-window.log"
echo "passed; pictures in $artefacts"
