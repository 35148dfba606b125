# The menu bar of the main window (which holds it under X11) as a person uses it, sourced by
# Kit.sh; the steps read the main window's id from $main.
#
# opened <menu>: a menu of the main window's bar opens (its popup is a window of its own) for the
# display window that was in front, not as if there were none. Its popup's place and height are
# kept in menu_x[<menu>], menu_y[<menu>] and menu_h[<menu>]: the popup opens below the menu's title.
declare -A menu_x menu_y menu_h
menu_opened() {
  local menu=$1 lines=$2
  until_true "the $menu menu" more_lines "MacMenuBar - the $menu menu opens" "$lines"
  grep -F "MacMenuBar - the $menu menu opens" "$log" | tail -1 | grep -q -F "for a display window" ||
    fail "the $menu menu opened without a display window while the session runs"
  until_true "the $menu menu's popup" some_new_window
  popup=$(new_windows | head -1)
  window_geometry "$popup" || fail "the $menu menu's popup went"
  menu_x[$menu]=$window_x
  menu_y[$menu]=$window_y
  menu_h[$menu]=$window_h
}
# alt_letter <letter> <menu>: Alt and the menu's underlined letter, the main window brought to
# the front first, until the menu's opening is logged. A display window that has just connected
# or gone to full screen may still take the front after the main window was brought back, and the
# key then goes to the sender: the key is pressed again (three times at most) while no menu has
# opened. The caller keeps the count of openings from before in $lines.
alt_letter() {
  local letter=$1 menu=$2 tries deadline
  for tries in 1 2 3; do
    bring_main
    before_menu=$(window_ids)
    xdotool key "alt+$letter"
    deadline=$((SECONDS + 3))
    while [ "$SECONDS" -lt "$deadline" ]; do
      more_lines "MacMenuBar - the $menu menu opens" "$lines" && return
      sleep 0.1
    done
    echo "${case:-}: Alt+${letter^^} opened no menu (the active window: $(xdotool getactivewindow getwindowname 2>&1)); pressed again"
  done
}
# by_letter <letter> <menu>: Alt and the menu's underlined letter, the main window in front.
by_letter() {
  local letter=$1 menu=$2 lines
  lines=$(count "MacMenuBar - the $menu menu opens")
  alt_letter "$letter" "$menu"
  menu_opened "$menu" "$lines"
}
# by_click <menu>: a click on the menu's title in the main window's menu bar, just above where its
# popup opened by the letter.
by_click() {
  local menu=$1 lines
  bring_main
  before_menu=$(window_ids)
  lines=$(count "MacMenuBar - the $menu menu opens")
  xdotool mousemove --sync $((menu_x[$menu] + 12)) $((menu_y[$menu] - 10)) click 1
  menu_opened "$menu" "$lines"
}
# click_item <menu> <item> <items> <separators>: a click on the item-th of the open menu's items
# (counted from 1, above any separator), the popup holding that many items and separators; a
# separator is a third of an item high.
click_item() {
  local menu=$1 item=$2 items=$3 separators=$4 height
  height=$(((menu_h[$menu] - 4) * 3 / (3 * items + separators)))
  xdotool mousemove --sync $((menu_x[$menu] + 30)) $((menu_y[$menu] + 2 + height * (2 * item - 1) / 2)) click 1
}
# close_menu: Escape closes the open menu's popup. The program logs a menu's opening before its
# popup maps: an Escape sent in between reaches the bar, and the popup would stay open over the
# next step, so Escape is pressed again while the popup stays (five times at most). A menu already
# open before the opening key is not new, and is left as the key left it.
close_menu() {
  local tries
  xdotool key Escape
  for tries in 1 2 3 4 5; do
    sleep 0.3
    no_new_window && return
    xdotool key Escape
  done
  until_true "the menu to close" no_new_window
}
# disconnect_by_menu: Disconnect from the Connection menu by its letters (Alt+C, then D), the main
# window in front; the session's end is the caller's to wait for. $disconnect_ms holds when D was
# pressed (now_ms).
disconnect_by_menu() {
  local lines
  lines=$(count "MacMenuBar - the Connection menu opens")
  alt_letter c Connection
  until_true "the Connection menu" more_lines "MacMenuBar - the Connection menu opens" "$lines"
  # The opening is logged before the popup maps; a key sent in between goes to the bar.
  until_true "the Connection menu's popup" some_new_window
  disconnect_ms=$(now_ms)
  xdotool key d
}
