#!/usr/bin/env bash
# Starts the telvane program on the X display it is given (run-with-xvfb.sh) in a fresh home and
# checks its life cycle from outside: -version and -help (and their double-dash words) answer and
# exit 0; a setting on the command line is not kept in the user's archive and the log file is the
# user's alone; closing the main window ends it with status 0 after the ordered shutdown; an
# interrupt during start-up or during the shutdown ends it within the program's bound, with no
# sanitizer report; a running program listens on its TLS adapter and drives a debug panel placed
# beside it (TELVANE_TEST_DEBUG_PANEL names the test panel library); a file in its Extensions folder
# that is no library is named in the log with the reason, and the program carries on; arguments and
# files it cannot use are named on the terminal and in the log, and a sender nobody listens for is
# named in the log with the reason of each failed dial; Qt's own options reach its Qt application,
# and a connection file cannot set its start-up switches.
# Usage: ProgramLifeCycleTest.sh <telvane> <windowCloser> [case]
set -uo pipefail
# Job control: a background job then keeps the interrupt's handling instead of having it ignored,
# also in the moment before it becomes the program.
set -m
telvane=$1
closer=$2
only=${3:-}
# The command a newcomer's run ends in, which says where the program runs and logs.
launcher=$(cd "$(dirname "$0")/../../.." && pwd)/scripts/launch.sh
# Generous: a sanitizer build starting on a loaded two-core machine takes its time; a program that
# ignored an interrupt or hung in its shutdown still never ends.
bound=90

scratch=$(mktemp -d "${TMPDIR:-/tmp}/telvane-life.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL [$1]: $2" >&2
  failures=$((failures + 1))
}

# A fresh home per case, so that no archive, log or known-senders file carries over.
fresh_home() {
  local dir="$scratch/$1"
  mkdir -p "$dir/home" "$dir/run"
  chmod 700 "$dir/run"
  export HOME="$dir/home" XDG_STATE_HOME="$dir/state" XDG_CONFIG_HOME="$dir/config" \
         XDG_DATA_HOME="$dir/data" XDG_RUNTIME_DIR="$dir/run"
  log="$dir/state/Tavix/telvane/tl.log"
  err="$dir/stderr"
}

# Waits until the log holds the text: tail follows the file (also before it exists).
wait_for_log() {
  local rc
  coproc TAILER { exec tail -n +1 -F "$log" 2>/dev/null; }
  timeout "$bound" grep -q -m1 -F -- "$1" <&"${TAILER[0]}"
  rc=$?
  kill "$TAILER_PID" 2>/dev/null
  wait "$TAILER_PID" 2>/dev/null
  return $rc
}

# Starts the program in the background with the interrupt at its default handling; sets pid.
# With via set, the program is started through that command (which must exec it).
start_program() {
  : >"$err"
  local through=()
  [ -z "${via:-}" ] || through=(bash "$via")
  env --default-signal=INT "${through[@]}" "$telvane" "$@" 2>"$err" &
  pid=$!
  # Until the job has become the program, an interrupt would reach the shell's child, which takes
  # it for itself, and the program would then start as if nothing had been sent.
  local exe deadline=$((SECONDS + bound))
  exe=$(readlink -f "$telvane")
  while [ "$(readlink /proc/"$pid"/exe 2>/dev/null)" != "$exe" ] && kill -0 "$pid" 2>/dev/null &&
        [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.01
  done
}

# Waits for the program with the bound; sets status (124 when it had to be killed).
wait_bounded() {
  timeout "$bound" tail --pid="$pid" -f /dev/null
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    status=124
    return
  fi
  wait "$pid"
  status=$?
}

no_sanitizer_report() {
  if grep -q -E "Sanitizer|runtime error:" "$err"; then
    fail "$1" "sanitizer report: $(grep -m3 -E 'Sanitizer|runtime error:' "$err")"
  fi
}

case_version() {
  fresh_home version
  local out
  out=$("$telvane" -ver 2>&1 >/dev/null); local rc=$?
  [ "$rc" = 0 ] || fail version "status $rc"
  [[ "$out" == *" - "*"    Build Date: "* ]] || fail version "line: $out"
  out=$("$telvane" -help -v 2>&1 >/dev/null)
  [[ "$out" == *"Build Date"* && "$out" != *"Usage"* ]] || fail version "version must win over help: $out"
  out=$("$telvane" -? 2>&1 >/dev/null); rc=$?
  [ "$rc" = 0 ] || fail help "status $rc"
  [[ "$out" == "Usage: $telvane"*" [-h | -help | -?]"* ]] || fail help "text: $out"
  # A second leading dash is no alias: the word is said to be ignored, and the option beside it
  # still answers.
  out=$(timeout "$bound" "$telvane" --help -ver 2>&1 >/dev/null); rc=$?
  [[ "$rc" = 0 && "$out" == *"Build Date"* && "$out" != *"Usage"* ]] || fail help "--help: status $rc: $out"
  [[ "$out" == *'Ignoring the command-line argument "--help"'*"-help lists the options"* ]] ||
    fail help "--help is not said to be ignored: $out"
  out=$(timeout "$bound" "$telvane" --version -? 2>&1 >/dev/null); rc=$?
  [[ "$rc" = 0 && "$out" == *"Usage: $telvane"* && "$out" != *"Build Date"* ]] ||
    fail version "--version: status $rc: $out"
}

# Started as the run command starts it: the terminal is told the display and the log. A setting
# given on the command line holds for that run only: the user's settings archive keeps the user's
# own choice for the next start. The log file is readable by the user alone.
case_one_off() {
  fresh_home oneOff
  local archive="$XDG_CONFIG_HOME/Tavix/telvane.conf"
  mkdir -p "$(dirname "$archive")"
  chmod 700 "$(dirname "$archive")"
  printf '[General]\nTelvane.Log.Level=WARN\n' >"$archive"
  via=$launcher start_program Telvane.Log.Level=DEBUG
  wait_for_log "Primary Properties" || fail oneOff "no start-up line in the log"
  grep -q -E "starting $telvane on .*display $DISPLAY" "$err" || fail oneOff "no display said: $(head -3 "$err")"
  grep -q -F "its log is $log;" "$err" || fail oneOff "not the log it writes: $(head -3 "$err")"
  local mode
  mode=$(stat -c %a "$log" 2>/dev/null)
  [ "$mode" = 600 ] || fail oneOff "log file mode $mode, not 600"
  kill -INT "$pid"
  wait_bounded
  [ "$status" = 0 ] || fail oneOff "status $status: $(tail -5 "$err")"
  grep -q "DEBUG - " "$log" || fail oneOff "the run did not log at the level of its command line"
  grep -q "^Telvane.Log.Level=WARN$" "$archive" ||
    fail oneOff "the archive lost the user's level: $(grep Log.Level "$archive")"
  no_sanitizer_report oneOff
}

product() {
  "$telvane" -version 2>&1 | sed -n '1s/ - .*//p'
}

case_close() {
  local title
  title=$(product)
  fresh_home close
  start_program
  "$closer" "$title" "$bound" || fail close "no window titled \"$title\""
  wait_bounded
  [ "$status" = 0 ] || fail close "status $status: $(tail -5 "$err")"
  grep -q "The main window was closed; stopping" "$log" || fail close "no ordered shutdown in the log"
  no_sanitizer_report close
}

case_interrupt_at_start() {
  fresh_home interruptAtStart
  start_program
  # The interrupt handler exists once logging is set up; the event loop has not started yet.
  wait_for_log "Primary Properties" || fail interruptAtStart "no start-up line in the log"
  kill -INT "$pid"
  wait_bounded
  [ "$status" = 0 ] || fail interruptAtStart "status $status: $(tail -5 "$err")"
  no_sanitizer_report interruptAtStart
}

case_interrupt_at_once() {
  fresh_home interruptAtOnce
  start_program
  kill -INT "$pid"
  wait_bounded
  # Before the handler exists the interrupt ends the process as the system does (130).
  [ "$status" = 0 ] || [ "$status" = 130 ] || fail interruptAtOnce "status $status: $(tail -5 "$err")"
  no_sanitizer_report interruptAtOnce
}

case_interrupt_in_shutdown() {
  local title
  title=$(product)
  fresh_home interruptInShutdown
  start_program
  "$closer" "$title" "$bound" || fail interruptInShutdown "no window"
  wait_for_log "The main window was closed; stopping" || fail interruptInShutdown "no shutdown line"
  kill -INT "$pid" 2>/dev/null
  wait_bounded
  [ "$status" = 0 ] || [ "$status" = 1 ] || fail interruptInShutdown "status $status: $(tail -5 "$err")"
  no_sanitizer_report interruptInShutdown
}

# The TCP ports the process listens on at 127.0.0.1: its socket descriptors matched with the
# kernel's table (local address and port in hex, state 0A is listening, the inode in column 10).
loopback_listening_ports() {
  local inodes=" " fd target
  for fd in /proc/"$1"/fd/*; do
    target=$(readlink "$fd" 2>/dev/null) || continue
    [[ "$target" =~ ^socket:\[([0-9]+)\]$ ]] && inodes+="${BASH_REMATCH[1]} "
  done
  local sl local_address rem state rest inode
  while read -r sl local_address rem state _ _ _ _ _ inode rest; do
    [ "$state" = 0A ] && [ "${local_address%%:*}" = 0100007F ] && [[ "$inodes" == *" $inode "* ]] &&
      echo $((16#${local_address##*:}))
  done < <(tail -n +2 /proc/net/tcp)
}

# The program started from a folder of its own that holds the debug panel library: the Ice
# facade's TLS adapter listens on the loopback address while the program runs, and the panel is
# loaded, its statistics view opened, and at the end shut down and freed by its library.
case_panel_and_adapters() {
  local title folder ports
  title=$(product)
  fresh_home panel
  if [ -z "${TELVANE_TEST_DEBUG_PANEL:-}" ]; then
    fail panel "TELVANE_TEST_DEBUG_PANEL does not name the test panel library"
    return
  fi
  folder="$scratch/panel/program"
  mkdir -p "$folder/DebugPlugins"
  chmod 700 "$folder"
  ln "$telvane" "$folder/telvane" 2>/dev/null || cp "$telvane" "$folder/telvane"
  cp "$TELVANE_TEST_DEBUG_PANEL" "$folder/DebugPlugins/libDebugControlPanel.dylib"
  local program="$folder/telvane" saved=$telvane
  telvane=$program
  start_program
  telvane=$saved
  wait_for_log "ReceiverApplication::run - ready" || fail panel "the program never got ready"
  ports=$(loopback_listening_ports "$pid")
  [ -n "$ports" ] || fail adapters "no TLS adapter listening on 127.0.0.1"
  "$closer" "$title" "$bound" || fail panel "no window titled \"$title\""
  wait_bounded
  [ "$status" = 0 ] || fail panel "status $status: $(tail -5 "$err")"
  grep -q "ReceiverApplication::run - loaded debug control panel" "$log" || fail panel "no load line in the log"
  local expected got
  expected=$(printf '%s\n' "debug panel: setUp $folder with statistics" "debug panel: view StatsViewer -1 StatsViewer" \
    "debug panel: shutDown" "debug panel: destroyed")
  got=$(grep '^debug panel: ' "$err")
  [ "$got" = "$expected" ] || fail panel "panel calls: $got"
  no_sanitizer_report panel
}

# The program started from a folder of its own whose Extensions folder holds a file that is no
# library beside the video extension built with the program: at the default log level the log
# says which file did not load and why, the good extension still loads, and the program runs and
# ends as usual.
case_broken_extension() {
  local title folder library
  title=$(product)
  fresh_home brokenExtension
  folder="$scratch/brokenExtension/program"
  library="$(dirname "$telvane")/Extensions/libKinetra.so"
  mkdir -p "$folder/Extensions"
  chmod 700 "$folder"
  ln "$telvane" "$folder/telvane" 2>/dev/null || cp "$telvane" "$folder/telvane"
  if [ -f "$library" ]; then
    ln "$library" "$folder/Extensions/libKinetra.so" 2>/dev/null || cp "$library" "$folder/Extensions/libKinetra.so"
  fi
  echo "not a library" >"$folder/Extensions/libBroken.so"
  chmod 644 "$folder/Extensions/libBroken.so"
  local saved=$telvane
  telvane=$folder/telvane
  start_program
  telvane=$saved
  wait_for_log "ReceiverApplication::run - ready" || fail brokenExtension "the program never got ready"
  grep -q -F "[$folder/Extensions/libBroken.so]Failed to load library: " "$log" ||
    fail brokenExtension "no line says why libBroken.so did not load: $(grep -m3 -F libBroken "$log")"
  grep "libBroken.so]" "$log" | grep -q "WARN" || fail brokenExtension "the reason is not a WARN line"
  if [ -f "$library" ]; then
    grep -q "Loaded extension " "$log" || fail brokenExtension "the video extension beside it did not load"
  fi
  "$closer" "$title" "$bound" || fail brokenExtension "no window titled \"$title\""
  wait_bounded
  [ "$status" = 0 ] || fail brokenExtension "status $status: $(tail -5 "$err")"
  no_sanitizer_report brokenExtension
}

# said <case> <text...>: each text is on the terminal (standard error) and in a WARN line of the log.
said() {
  local name=$1 text
  shift
  for text in "$@"; do
    grep -q -F -- "$text" "$err" || fail "$name" "not said on the terminal: $text ($(head -c 600 "$err"))"
    grep -F -- "$text" "$log" | grep -q "WARN" || fail "$name" "no WARN line in the log: $text"
  done
}

# Words and files the program cannot use are named on the terminal and in the log, and the
# program starts all the same (a caller may pass words meant for others): unknown options, a
# double-dash word with its argument, a connection file that is not there; then a connection file
# with a line of junk and a yes/no setting that is neither.
case_bad_input() {
  local title missing junk
  title=$(product)
  fresh_home badInput
  missing="$scratch/badInput/missing.telvane"
  start_program -frobnicate --connect somehost "$missing"
  wait_for_log "ReceiverApplication::run - ready" || fail badInput "the program did not start"
  said badInput '"-frobnicate" is neither an option' '"--connect" is neither an option' \
    '"somehost" is neither an option' "The settings file $missing does not exist"
  kill -INT "$pid"
  wait_bounded
  [ "$status" = 0 ] || fail badInput "status $status: $(tail -5 "$err")"

  fresh_home badFile
  junk="$scratch/badFile/junk.telvane"
  printf 'Telvane.Log.Level=INFO\nthis line is junk\nTelvane.Session.0.IsConnectOnStartup=maybe\n' >"$junk"
  start_program "$junk"
  wait_for_log "ReceiverApplication::run - ready" || fail badFile "the program did not start"
  said badFile "ill-formed line 2 of $junk" \
    "The value \"maybe\" of Telvane.Session.0.IsConnectOnStartup in $junk is none of 0, 1, true and false"
  "$closer" "$title" "$bound" || fail badFile "no window titled \"$title\""
  wait_bounded
  [ "$status" = 0 ] || fail badFile "status $status: $(tail -5 "$err")"
  no_sanitizer_report badInput
}

# A sender that nobody listens for: the log at its default level names the address and port of
# each failed dial with the reason, and the end of the dial time.
case_unreachable_sender() {
  local down file
  fresh_home unreachable
  down=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  file="$scratch/unreachable/down.telvane"
  printf 'Telvane.Session.0.IsConnectOnStartup=1\nTelvane.Session.0.Hostname=127.0.0.1:%s\n' "$down" >"$file"
  start_program Telvane.Network.Timeout.Dialog=5000 "$file"
  wait_for_log "Gave up dialling the sender at 127.0.0.1 port $down after " ||
    fail unreachable "no line gives up on 127.0.0.1 port $down: $(grep -m3 -i "dial" "$log")"
  grep -F "Dialling the sender at 127.0.0.1 port $down failed (attempt 1): connection refused" "$log" |
    grep -q "INFO" || fail unreachable "the first failed dial is not named with its reason at INFO"
  kill -INT "$pid"
  wait_bounded
  [ "$status" = 0 ] || fail unreachable "status $status: $(tail -5 "$err")"
  no_sanitizer_report unreachable
}

# Qt's own options reach the program's Qt application: with no X display, "-platform offscreen"
# starts the program and it ends as usual; Qt's options and their values are not reported as
# unusable, while a word nobody takes still is.
case_qt_options() {
  fresh_home qtOptions
  local display=${DISPLAY:-}
  unset DISPLAY
  start_program -platform offscreen -qwindowtitle "a title" -frobnicate
  export DISPLAY=$display
  if ! wait_for_log "ReceiverApplication::run - ready"; then
    fail qtOptions "did not start: $(grep -v '^ *#' "$err" | tail -3)"
    return
  fi
  said qtOptions '"-frobnicate" is neither an option'
  if grep -E 'Ignoring the command-line argument "(-platform|offscreen|-qwindowtitle|a title)"' "$err" "$log"; then
    fail qtOptions "a Qt option was reported as unusable"
  fi
  kill -INT "$pid"
  wait_bounded
  [ "$status" = 0 ] || fail qtOptions "status $status: $(tail -5 "$err")"
  no_sanitizer_report qtOptions
}

# A connection file is someone else's: it cannot make the program print its usage or version and
# quit, nor set its other start-up switches or the user's own secrets and identity, and a value
# with a NUL byte in it is refused. The program starts and names each refused line.
case_file_switches() {
  local title file key
  title=$(product)
  fresh_home fileSwitches
  file="$scratch/fileSwitches/switches.telvane"
  printf '%s\n' Telvane.Program.Print.Help=1 Telvane.Program.Print.Version=1 Telvane.Program.Splash.Enabled=1 \
    Telvane.Program.Path=/tmp/elsewhere Telvane.Security.PasswordScramblerKey=7 Telvane.AuthenticatorId=Other \
    Telvane.ParentProcessId=1 >"$file"
  printf 'Telvane.Session.0.Hostname=good.example.com\000.evil.example\n' >>"$file"
  start_program "$file"
  if ! wait_for_log "ReceiverApplication::run - ready"; then
    fail fileSwitches "did not start: $(head -c 300 "$err")"
    return
  fi
  for key in Program.Print.Help Program.Print.Version Program.Splash.Enabled Program.Path \
      Security.PasswordScramblerKey AuthenticatorId ParentProcessId Session.0.Hostname; do
    grep -F "Ignoring Telvane.$key in the connection file $file" "$log" | grep -q WARN ||
      fail fileSwitches "no WARN line refuses $key"
  done
  "$closer" "$title" "$bound" || fail fileSwitches "no window titled \"$title\""
  wait_bounded
  [ "$status" = 0 ] || fail fileSwitches "status $status: $(tail -5 "$err")"
  no_sanitizer_report fileSwitches
}

ran=0
for c in version one_off close interrupt_at_start interrupt_at_once interrupt_in_shutdown panel_and_adapters \
    broken_extension bad_input unreachable_sender qt_options file_switches; do
  if [ -z "$only" ] || [ "$only" = "$c" ]; then
    "case_$c"
    ran=$((ran + 1))
  fi
done
[ "$ran" -gt 0 ] || fail "$only" "no such case"
[ "$failures" = 0 ] && echo "all cases passed"
exit $((failures > 0))
