# The program's own steps, sourced by Kit.sh.
#
# start_program <setting or file...>: the program in the background, its standard error in
# $scratch/stderr and its id in $pid; it holds none of the inputs the kit holds open. A test that
# sets kit_log_stamps=1 also has each line of the program's log stamped with the millisecond it
# reached the log (log-stamps.py, into $stamps), for stamped and wait_stamped.
start_program() {
  without_held_inputs "$telvane" "$@" 2>"$scratch/stderr" &
  pid=$!
  pid_start=$(process_start "$pid")
  if [ "${kit_log_stamps:-0}" = 1 ]; then
    stamps="$scratch/log-stamps"
    rm -f "$stamps"
    python3 "$kit/log-stamps.py" "$log" "$stamps" "$pid" &
    track $!
  fi
}
# stamped <text> [n]: prints the millisecond at which the n-th line (the first unless given)
# holding the text reached the program's log; false while there is no such line.
stamped() {
  local at
  at=$(grep -F -- "$1" "$stamps" 2>/dev/null | sed -n "${2:-1}{s/ .*//p;q}")
  [ -n "$at" ] && echo "$at"
}
# wait_stamped <limit ms> <text> [n]: waits for the n-th line holding the text (the first unless
# given), at most until the limit after $t0 has passed; $took is its stamp less $t0. Judged by the
# stamp, not by when the wait saw it: on a busy machine the wait's own forks and sleeps are no
# time of the program's. False when the line came late or not at all ($took empty then), or the
# program ended without it.
# The stamp is the time judged, so the look may slow down once the first half second has passed:
# each look forks a grep and a sed, and the longest waits (the error time) would otherwise spend
# more of a two-core machine than the program they wait for.
wait_stamped() {
  local limit=$1 text=$2 n=${3:-1} at looks=0
  took=
  until at=$(stamped "$text" "$n"); do
    if [ $(($(now_ms) - t0)) -gt "$limit" ] || ! kill -0 "$pid" 2>/dev/null; then
      # The stamps may trail the log by a moment.
      sleep 0.2
      at=$(stamped "$text" "$n") || return 1
      break
    fi
    if [ $((++looks)) -le 25 ]; then sleep 0.02; else sleep 0.1; fi
  done
  took=$((at - t0))
  [ "$took" -le "$limit" ]
}
# wait_ready: the program's event loop runs (a paint of a window that maps comes before it).
wait_ready() { until_true "the program to get ready" logged "ReceiverApplication::run - ready"; }
# The main window is untitled, so Qt names it after the program file (as it names every untitled
# window). main_windows [xdotool search options]: the program's ($pid) windows of that name that
# are ordinary top-level windows (no dialog, menu, tooltip or splash, none standing for another,
# none inside another) with a maximum size, one a line; the display windows and boxes carry titles
# of their own.
main_windows() {
  local id parent
  for id in $(find_windows --maxdepth 2 "$@" --pid "$pid"); do
    # Qt writes the name to _NET_WM_NAME alone, which xdotool's --name does not read.
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$untitled" ] || continue
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '= _NET_WM_WINDOW_TYPE_NORMAL$' || continue
    xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | grep -q 'not found' || continue
    # No larger than the control panel it holds; a display window, untitled for a moment after it
    # is made, has no such bound.
    xprop -id "$id" WM_NORMAL_HINTS 2>/dev/null | grep -q 'program specified maximum size' || continue
    # A display window's own inner windows bear the name too; a top-level one sits on the root or
    # in a window manager's frame, never inside another window of the program.
    parent=$(xwininfo -children -id "$id" 2>/dev/null | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$parent" ] || continue
    ! xprop -id "$parent" _NET_WM_PID 2>/dev/null | grep -q "= $pid\$" || continue
    echo "$id"
  done
}
# find_main [xdotool search options]: waits for the main window and sets $main. A connect
# minimises the main window, maybe before it is looked for: without --onlyvisible its id is taken
# whether it is shown or not.
main_found() {
  main=$(main_windows "$@" | head -1)
  [ -n "$main" ]
}
find_main() { until_true "the main window (untitled, of process $pid)" main_found "$@"; }
# close_main_window: the window manager's close request to the main window once it is shown (the
# closer's status: 0 sent, 2 not shown within $bound s).
close_main_window() {
  find_main
  "$closer" --window "$main" "$bound"
}
# activate <window>: in front, with the keyboard.
activate() { xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1" >/dev/null 2>&1; }

# wait_program_end [seconds]: the program ends within the bound ($bound unless given) with status
# 0; $pid is cleared.
wait_program_end() {
  local limit=${1:-$bound} status
  local deadline=$((SECONDS + limit))
  while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end within $limit s of its window closing"
  wait "$pid"
  status=$?
  pid=
  [ "$status" = 0 ] || fail "status $status: $(tail -5 "$scratch/stderr")"
}
# close_program [confirm|maybe]: the person brings every main window back (a connect minimises it)
# and closes it; with "confirm" a session is still connected and the program's question is
# answered with Return; with "maybe" it is answered if it comes within 10 s. The program then ends
# with status 0.
close_program() {
  local id deadline
  find_main
  for id in $(main_windows); do
    xdotool windowactivate "$id" >/dev/null 2>&1
  done
  close_main_window || fail "could not close the main window"
  case "${1:-}" in
  confirm) answer_question Return ;;
  maybe)
    deadline=$((SECONDS + 10))
    while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
      if question_shown; then
        answer_question Return
        break
      fi
      sleep 0.2
    done
    ;;
  esac
  wait_program_end
}
