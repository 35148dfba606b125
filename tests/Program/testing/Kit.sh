# The program tests' kit, sourced first by every program test (telvane_add_program_test runs them
# with TELVANE_PROGRAM_KIT naming this folder). It reads the programs the test drives from the
# environment the CMake function gives (TELVANE_PROGRAM, TELVANE_WINDOW_CLOSER,
# TELVANE_SENDER_SIMULATOR, TELVANE_SENDER_HOST, TELVANE_ARTEFACTS), sources the kit's steps and
# gives the preamble every test shares:
#
#   require_tools <tool>...   a missing tool ends the test with status 77, which CTest shows as
#                             "Not Run" (CI fails on that: its machine installs every tool);
#   kit_start <name> [folder] the scratch folder ($scratch, removed at the end), the artefacts
#                             folder ($artefacts: TELVANE_ARTEFACTS/folder), the program's home of
#                             its own ($log names its log), $title (the product name, which the
#                             program's boxes carry), $untitled (the name Qt gives the program's
#                             untitled windows, the main window among them), and the clean-up that
#                             ends every process the kit started;
#   fail <text>               says what failed, keeps the program's log and the screen in the
#                             artefacts folder and ends the test with status 1; a test's own
#                             on_failure function, when there is one, adds what it has to keep;
#   until_true, logged, count, more_lines, at_least, more_than: the waits and counts of the log.
set -uo pipefail

kit=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
telvane=${TELVANE_PROGRAM:-}
closer=${TELVANE_WINDOW_CLOSER:-}
simulator=${TELVANE_SENDER_SIMULATOR:-}
sender_host=${TELVANE_SENDER_HOST:-}
# Every wait's bound, in seconds; a test may set a bound of its own after sourcing the kit.
bound=120
pid=
pid_start=
scratch=
artefacts=
log=
stamps=
fail_context=
# The processes the kit started (the program, senders, X servers), ended at the end in reverse
# order; on_exit commands run before them.
kit_processes=()
kit_process_starts=()
kit_exit_commands=()

. "$kit/Windows.sh"
. "$kit/Program.sh"
. "$kit/Senders.sh"
. "$kit/SenderPki.sh"
. "$kit/Person.sh"
. "$kit/Menus.sh"

require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"
      exit 77
    fi
  done
}

# on_exit <command...>: run at the end, before the kit's processes are ended.
on_exit() { kit_exit_commands+=("$*"); }
# track <pid>: a process the test started itself, ended at the end; untrack <pid>: one that has
# ended already. Each is kept with its start time: on a busy machine process ids come round again
# within minutes, and an ended process's id may be another test's program by the end.
track() {
  kit_processes+=("$1")
  kit_process_starts+=("$(process_start "$1")")
}
untrack() {
  local kept=() starts=() i
  for i in "${!kit_processes[@]}"; do
    [ "${kit_processes[i]}" = "$1" ] || {
      kept+=("${kit_processes[i]}")
      starts+=("${kit_process_starts[i]}")
    }
  done
  kit_processes=("${kept[@]}")
  kit_process_starts=("${starts[@]}")
}
# process_start <pid>: the process's start time in clock ticks since boot (empty once it is gone).
process_start() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  # The name in parentheses may hold spaces; the fields after it start with the state (field 3).
  stat=${stat##*) }
  # shellcheck disable=SC2086
  set -- $stat
  echo "${20}"
}
# still_running <pid> <start>: the process started at that time still runs under that id.
still_running() { [ -n "$2" ] && [ "$(process_start "$1")" = "$2" ]; }

kit_cleanup() {
  local command i process
  for command in "${kit_exit_commands[@]}"; do
    eval "$command"
  done
  # The program's start time is in $pid_start where the kit started it (a test that names a
  # program it found itself leaves it empty).
  if [ -n "$pid" ] && { [ -z "${pid_start:-}" ] || still_running "$pid" "$pid_start"; }; then
    kill -KILL "$pid" 2>/dev/null
  fi
  for ((i = ${#kit_processes[@]} - 1; i >= 0; i--)); do
    process=${kit_processes[i]}
    still_running "$process" "${kit_process_starts[i]}" || continue
    # A stopped process would keep the signal pending, and the wait with it.
    kill -CONT "$process" 2>/dev/null
    kill "$process" 2>/dev/null
  done
  wait 2>/dev/null
  [ -z "$scratch" ] || rm -rf "$scratch"
}

kit_start() {
  local name=$1
  [ -n "$telvane" ] || { echo "FAIL: TELVANE_PROGRAM names no program (telvane_add_program_test sets it)" >&2; exit 1; }
  kit_name=$name
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/telvane-$name.XXXXXX")
  trap kit_cleanup EXIT
  artefacts=${TELVANE_ARTEFACTS:-$scratch/artefacts}${2:+/$2}
  mkdir -p "$artefacts"
  program_home "$scratch"
  title=$("$telvane" -version 2>&1 | sed -n '1s/ - .*//p')
  untitled=${telvane##*/}
  untitled=${untitled%%.*}
}

# program_home <folder>: the program's settings, state, data and a private runtime folder under
# the folder; $log names its log.
program_home() {
  mkdir -p "$1/home" "$1/run"
  chmod 700 "$1/run"
  export HOME="$1/home" XDG_STATE_HOME="$1/state" XDG_CONFIG_HOME="$1/config" XDG_DATA_HOME="$1/data" \
         XDG_RUNTIME_DIR="$1/run"
  log="$1/state/Tavix/telvane/tl.log"
}

fail() {
  echo "FAIL${fail_context:+ ($fail_context)}: $1" >&2
  if [ -f "${log:-}" ]; then
    cp "$log" "$artefacts/${kit_name}${fail_context:+-$fail_context}.log"
    [ ! -f "${stamps:-}" ] || cp "$stamps" "$artefacts/${kit_name}${fail_context:+-$fail_context}.stamps"
    tail -20 "$log" >&2
  fi
  [ -f "$scratch/stderr" ] && tail -5 "$scratch/stderr" >&2
  if declare -F on_failure >/dev/null; then
    on_failure
  fi
  screen_at_failure
  exit 1
}

# until_true <what> <command...>: runs the command every 0.1 s until it succeeds, at most $bound s;
# it fails early once the program ($pid, if set) has ended.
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
# count <text>: the log's lines that hold the text; more_lines <text> <n>: more than n of them.
count() { grep -c -F -- "$1" "$log" 2>/dev/null; }
more_lines() { [ "$(count "$1")" -gt "$2" ]; }
at_least_lines() { [ "$(count "$1")" -ge "$2" ]; }
# at_least <command> <n>, more_than <command> <n>: the number the command prints.
at_least() { [ "$("$1")" -ge "$2" ]; }
more_than() { [ "$("$1")" -gt "$2" ]; }
# now_ms: the clock in milliseconds.
# (The shell's own clock: a test's waits read it often, and a date process a look adds up.)
now_ms() { echo $((${EPOCHREALTIME/[.,]/} / 1000)); }
# A port on this machine's loopback address on which nobody listens.
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
