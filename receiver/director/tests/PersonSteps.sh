# Sourced by the program tests that follow a person's steps on the screen, once $artefacts, $pid
# and a fail function are set (and ProgramHome.sh and FindWindows.sh are sourced). The steps on the
# main window read its id from $main.
#
# shot <name>: a picture of the whole screen, artefacts/<name>.png.
shot() {
  local size
  size=$(xwininfo -root | sed -n 's/.*-geometry \([0-9]*x[0-9]*\).*/\1/p')
  ffmpeg -loglevel error -f x11grab -video_size "$size" -i "$DISPLAY" -frames:v 1 -y "$artefacts/$1.png" ||
    fail "no picture $1"
}
# window_picture <id> <file>: a picture of the window's own area, without the window manager's
# frame; window_w and window_h hold its size. False when the window is gone.
window_picture() {
  local info x y
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  window_w=$(sed -n 's/.*Width: *//p' <<<"$info")
  window_h=$(sed -n 's/.*Height: *//p' <<<"$info")
  [ -n "$window_w" ] && ffmpeg -loglevel error -f x11grab -video_size "${window_w}x${window_h}" \
    -i "${DISPLAY}+${x},${y}" -frames:v 1 -y "$2"
}
# screen_at_failure: where the pointer and the focus were, the window tree and the screen, for a
# wait that ran out (artefacts/at-failure.txt and .png); it never fails itself.
screen_at_failure() {
  {
    echo "pointer: $(xdotool getmouselocation 2>&1)"
    echo "active window: $(xdotool getactivewindow getwindowname 2>&1)"
    xwininfo -root -tree 2>&1
  } >"$artefacts/at-failure.txt"
  ffmpeg -loglevel error -f x11grab -video_size "$(xwininfo -root | sed -n 's/.*-geometry \([0-9]*x[0-9]*\).*/\1/p')" \
    -i "$DISPLAY" -frames:v 1 -y "$artefacts/at-failure.png" >/dev/null 2>&1
}
# The ids of the program's visible top-level windows (a popup on the root, a client in the window
# manager's frame), one a line; new_windows: those that were not there when $before_menu was taken
# (a menu's popup, a box). The depth keeps the search out of the windows inside the program's own,
# which a loaded machine takes seconds to walk.
window_ids() { find_windows --onlyvisible --maxdepth 2 --pid "$pid" | sort; }
new_windows() { comm -13 <(echo "$before_menu") <(window_ids); }
more_windows() { [ "$(window_ids | wc -l)" -gt "$(wc -l <<<"$before_menu")" ]; }
some_new_window() { [ -n "$(new_windows)" ]; }
no_new_window() { [ -z "$(new_windows)" ]; }
window_size() { xwininfo -id "$1" 2>/dev/null | sed -n 's/.*-geometry \([0-9]*x[0-9]*\).*/\1/p'; }
# Types a host into the launcher's field (it has the focus), in place of what it holds, and
# presses Return.
# The connect is this one's only when the program logs one more of it than before (an earlier
# connect to the same host has left its line in the log).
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
visible_windows() { window_ids | wc -l; }
sign_ins() { grep -c -F "UIDirector::slotGetUsernamePassword" "$log"; }
at_least() { [ "$("$1")" -ge "$2" ]; }
more_than() { [ "$("$1")" -gt "$2" ]; }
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
# The program's question before a disconnect, a box titled "The Receiver".
question() { find_windows --onlyvisible --maxdepth 2 --name "^The Receiver\$" | head -1; }
question_shown() { [ -n "$(question)" ]; }
