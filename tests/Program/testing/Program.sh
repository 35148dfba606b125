# The program's own steps, sourced by Kit.sh.
#
# start_program <setting or file...>: the program in the background, its standard error in
# $scratch/stderr and its id in $pid; it holds none of the inputs the kit holds open.
start_program() {
  without_held_inputs "$telvane" "$@" 2>"$scratch/stderr" &
  pid=$!
}
# wait_ready: the program's event loop runs (a paint of a window that maps comes before it).
wait_ready() { until_true "the program to get ready" logged "ReceiverApplication::run - ready"; }
# find_main [xdotool search options]: waits for a main window, the window bearing the program's
# name, and sets $main. A connect minimises the main window, maybe before it is looked for: without
# --onlyvisible its id is taken whether it is shown or not.
main_found() {
  main=$(find_windows "$@" --name "^${title}\$" | head -1)
  [ -n "$main" ]
}
find_main() { until_true "a main window titled \"$title\"" main_found "$@"; }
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
  for id in $(find_windows --name "^${title}\$"); do
    xdotool windowactivate "$id" >/dev/null 2>&1
  done
  "$closer" "$title" "$bound" || fail "could not close the main window"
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
