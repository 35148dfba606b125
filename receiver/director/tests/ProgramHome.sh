# Sourced by the program tests once $scratch and $artefacts are set: the program gets a home of
# its own under $scratch (settings, state, data and a private runtime folder), the artefacts
# folder is made, and $log names the program's log. It also gives the waits they share: until_true
# and logged (they call the script's own fail, and stop early once $pid, if set, has ended).
mkdir -p "$scratch/home" "$scratch/run" "$artefacts"
chmod 700 "$scratch/run"
export HOME="$scratch/home" XDG_STATE_HOME="$scratch/state" XDG_CONFIG_HOME="$scratch/config" \
       XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run"
log="$scratch/state/Tavix/telvane/tl.log"

# until_true <what> <command...>: runs the command every 0.1 s until it succeeds, at most $bound s.
until_true() {
  local what=$1
  shift
  local deadline=$((SECONDS + bound))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting for $what"
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
      fail "the program ended while waiting for $what"
    fi
    sleep 0.1
  done
}
logged() { grep -q -F -- "$1" "$log" 2>/dev/null; }
