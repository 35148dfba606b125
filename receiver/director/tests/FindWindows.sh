# Sourced by the program tests that look for the program's windows with xdotool, once $scratch and
# $bound are set.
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
