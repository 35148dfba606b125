# The windows on the test's X display (DISPLAY) and their pictures, sourced by Kit.sh.
#
# find_windows <xdotool search options>: the windows that xdotool search finds, one id a line
# (with --sync it waits for one, at most $bound seconds). xdotool walks the window tree and ends
# with an X error, having printed nothing, when a window it has listed goes away before it reads
# it. The program drops windows of its own just when the main window shows and while it connects
# (the splash screen, short-lived override-redirect windows), so such a search is made again:
# nothing printed means nothing was found.
find_windows() {
  local deadline=$((SECONDS + bound)) found
  while :; do
    found=$(timeout "$((deadline - SECONDS > 1 ? deadline - SECONDS : 1))" xdotool search "$@" 2>"$scratch/search.err")
    grep -q "^X Error" "$scratch/search.err" && [ "$SECONDS" -lt "$deadline" ] || break
    echo "xdotool search $*: $(head -1 "$scratch/search.err"); searching again" >&2
  done
  [ -z "$found" ] || printf '%s\n' "$found"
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
visible_windows() { window_ids | wc -l; }
window_size() { xwininfo -id "$1" 2>/dev/null | sed -n 's/.*-geometry \([0-9]*x[0-9]*\).*/\1/p'; }
root_size() { xwininfo -root | sed -n 's/.*-geometry \([0-9]*x[0-9]*\).*/\1/p'; }
# window_geometry <id>: the window's own area on the screen, without the window manager's frame,
# in window_x, window_y, window_w and window_h; false when the window is gone.
window_geometry() {
  local info
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  window_x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  window_y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  window_w=$(sed -n 's/.*Width: *//p' <<<"$info")
  window_h=$(sed -n 's/.*Height: *//p' <<<"$info")
  [ -n "$window_w" ]
}
# window_picture <id> <file>: a picture of the window's own area, without the pointer; the
# geometry as window_geometry sets it. False when the window is gone.
window_picture() {
  window_geometry "$1" &&
    ffmpeg -loglevel error -f x11grab -draw_mouse 0 -video_size "${window_w}x${window_h}" \
      -i "${DISPLAY}+${window_x},${window_y}" -frames:v 1 -y "$2"
}
# shot <name>: a picture of the whole screen as a person sees it, artefacts/<name>.png.
shot() {
  ffmpeg -loglevel error -f x11grab -video_size "$(root_size)" -i "$DISPLAY" -frames:v 1 -y "$artefacts/$1.png" ||
    fail "no picture $1"
}
# screen_at_failure: where the pointer and the focus were, the window tree and the screen, for a
# step that failed (artefacts/at-failure.txt and .png); it never fails itself.
screen_at_failure() {
  [ -n "${DISPLAY:-}" ] && command -v xwininfo >/dev/null 2>&1 || return 0
  {
    echo "pointer: $(xdotool getmouselocation 2>&1)"
    echo "active window: $(xdotool getactivewindow getwindowname 2>&1)"
    xwininfo -root -tree 2>&1
  } >"$artefacts/at-failure.txt"
  ffmpeg -loglevel error -f x11grab -video_size "$(root_size)" -i "$DISPLAY" -frames:v 1 -y \
    "$artefacts/at-failure.png" >/dev/null 2>&1
}

# display_window [host pattern]: a shown display window of a session with that host (127.0.0.1
# unless given; its title carries the host and the frame rate), in $window.
display_window() {
  window=$(find_windows --onlyvisible --maxdepth 2 --name "[( ]${1:-127\\.0\\.0\\.1} - [0-9]+ fps" | head -1)
  [ -n "$window" ]
}
no_display_window() { [ -z "$(find_windows --onlyvisible --maxdepth 2 --name " - [0-9]+ fps")" ]; }
display_windows() { find_windows --onlyvisible --maxdepth 2 --name "[( ]${1:-127\\.0\\.0\\.1} - [0-9]+ fps"; }
# desktop_shown <window> <picture> <width> <height> [--box]: the window shows the sender
# simulator's desktop of that size (desktop-in-picture.py), its picture kept in the file; the
# checker's verdict in $verdict (with --box, where the desktop lies in the picture).
desktop_shown() {
  local id=$1 picture=$2
  shift 2
  window_picture "$id" "$picture" && verdict=$(python3 "$kit/desktop-in-picture.py" "$picture" "$@")
}
