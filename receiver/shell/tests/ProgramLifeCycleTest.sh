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
# Usage: ProgramLifeCycleTest.sh [case]
. "$TELVANE_PROGRAM_KIT/Kit.sh"
require_tools python3 timeout
# Job control: a background job then keeps the interrupt's handling instead of having it ignored,
# also in the moment before it becomes the program.
set -m
only=${1:-}
# The command a newcomer's run ends in, which says where the program runs and logs.
launcher=$(cd "$(dirname "$0")/../../.." && pwd)/scripts/launch.sh
# Generous: a sanitizer build starting on a loaded two-core machine takes its time; a program that
# ignored an interrupt or hung in its shutdown still never ends.
bound=90

kit_start life "life-cycle${only:+/$only}"
failures=0

# A case that fails is counted, and the cases after it still run.
case_failed() {
  echo "FAIL [$1]: $2" >&2
  failures=$((failures + 1))
}

# A fresh home per case, so that no archive, log or known-senders file carries over.
fresh_home() {
  program_home "$scratch/$1"
  err="$scratch/$1/stderr"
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
start_in_job() {
  : >"$err"
  local through=()
  [ -z "${via:-}" ] || through=(bash "$via")
  env --default-signal=INT "${through[@]}" "$telvane" "$@" 2>"$err" &
  pid=$!
  pid_start=$(process_start "$pid")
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
    case_failed "$1" "sanitizer report: $(grep -m3 -E 'Sanitizer|runtime error:' "$err")"
  fi
}

case_version() {
  fresh_home version
  local out
  out=$("$telvane" -ver 2>&1 >/dev/null); local rc=$?
  [ "$rc" = 0 ] || case_failed version "status $rc"
  [[ "$out" == *" - "*"    Build Date: "* ]] || case_failed version "line: $out"
  out=$("$telvane" -help -v 2>&1 >/dev/null)
  [[ "$out" == *"Build Date"* && "$out" != *"Usage"* ]] || case_failed version "version must win over help: $out"
  out=$("$telvane" -? 2>&1 >/dev/null); rc=$?
  [ "$rc" = 0 ] || case_failed help "status $rc"
  [[ "$out" == "Usage: $telvane"*" [-h | -help | -?]"* ]] || case_failed help "text: $out"
  # A second leading dash is no alias: the word is said to be ignored, and the option beside it
  # still answers.
  out=$(timeout "$bound" "$telvane" --help -ver 2>&1 >/dev/null); rc=$?
  [[ "$rc" = 0 && "$out" == *"Build Date"* && "$out" != *"Usage"* ]] || case_failed help "--help: status $rc: $out"
  [[ "$out" == *'Ignoring the command-line argument "--help"'*"-help lists the options"* ]] ||
    case_failed help "--help is not said to be ignored: $out"
  out=$(timeout "$bound" "$telvane" --version -? 2>&1 >/dev/null); rc=$?
  [[ "$rc" = 0 && "$out" == *"Usage: $telvane"* && "$out" != *"Build Date"* ]] ||
    case_failed version "--version: status $rc: $out"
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
  via=$launcher start_in_job Telvane.Log.Level=DEBUG
  wait_for_log "Primary Properties" || case_failed oneOff "no start-up line in the log"
  grep -q -E "starting $telvane on .*display $DISPLAY" "$err" || case_failed oneOff "no display said: $(head -3 "$err")"
  grep -q -F "its log is $log;" "$err" || case_failed oneOff "not the log it writes: $(head -3 "$err")"
  local mode
  mode=$(stat -c %a "$log" 2>/dev/null)
  [ "$mode" = 600 ] || case_failed oneOff "log file mode $mode, not 600"
  kill -INT "$pid"
  wait_bounded
  [ "$status" = 0 ] || case_failed oneOff "status $status: $(tail -5 "$err")"
  grep -q "DEBUG - " "$log" || case_failed oneOff "the run did not log at the level of its command line"
  grep -q "^Telvane.Log.Level=WARN$" "$archive" ||
    case_failed oneOff "the archive lost the user's level: $(grep Log.Level "$archive")"
  no_sanitizer_report oneOff
}

case_close() {
  fresh_home close
  start_in_job
  close_main_window || case_failed close "no main window shown"
  wait_bounded
  [ "$status" = 0 ] || case_failed close "status $status: $(tail -5 "$err")"
  grep -q "The main window was closed; stopping" "$log" || case_failed close "no ordered shutdown in the log"
  no_sanitizer_report close
}

case_interrupt_at_start() {
  fresh_home interruptAtStart
  start_in_job
  # The interrupt handler exists once logging is set up; the event loop has not started yet.
  wait_for_log "Primary Properties" || case_failed interruptAtStart "no start-up line in the log"
  kill -INT "$pid"
  wait_bounded
  [ "$status" = 0 ] || case_failed interruptAtStart "status $status: $(tail -5 "$err")"
  no_sanitizer_report interruptAtStart
}

case_interrupt_at_once() {
  fresh_home interruptAtOnce
  start_in_job
  kill -INT "$pid"
  wait_bounded
  # Before the handler exists the interrupt ends the process as the system does (130).
  [ "$status" = 0 ] || [ "$status" = 130 ] || case_failed interruptAtOnce "status $status: $(tail -5 "$err")"
  no_sanitizer_report interruptAtOnce
}

case_interrupt_in_shutdown() {
  fresh_home interruptInShutdown
  start_in_job
  close_main_window || case_failed interruptInShutdown "no main window shown"
  wait_for_log "The main window was closed; stopping" || case_failed interruptInShutdown "no shutdown line"
  kill -INT "$pid" 2>/dev/null
  wait_bounded
  [ "$status" = 0 ] || [ "$status" = 1 ] || case_failed interruptInShutdown "status $status: $(tail -5 "$err")"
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
  local folder ports
  fresh_home panel
  if [ -z "${TELVANE_TEST_DEBUG_PANEL:-}" ]; then
    case_failed panel "TELVANE_TEST_DEBUG_PANEL does not name the test panel library"
    return
  fi
  folder="$scratch/panel/program"
  mkdir -p "$folder/DebugPlugins"
  chmod 700 "$folder"
  ln "$telvane" "$folder/telvane" 2>/dev/null || cp "$telvane" "$folder/telvane"
  cp "$TELVANE_TEST_DEBUG_PANEL" "$folder/DebugPlugins/libDebugControlPanel.dylib"
  local program="$folder/telvane" saved=$telvane
  telvane=$program
  start_in_job
  telvane=$saved
  wait_for_log "ReceiverApplication::run - ready" || case_failed panel "the program never got ready"
  ports=$(loopback_listening_ports "$pid")
  [ -n "$ports" ] || case_failed adapters "no TLS adapter listening on 127.0.0.1"
  close_main_window || case_failed panel "no main window shown"
  wait_bounded
  [ "$status" = 0 ] || case_failed panel "status $status: $(tail -5 "$err")"
  grep -q "ReceiverApplication::run - loaded debug control panel" "$log" || case_failed panel "no load line in the log"
  local expected got
  expected=$(printf '%s\n' "debug panel: setUp $folder with statistics" "debug panel: view StatsViewer -1 StatsViewer" \
    "debug panel: shutDown" "debug panel: destroyed")
  got=$(grep '^debug panel: ' "$err")
  [ "$got" = "$expected" ] || case_failed panel "panel calls: $got"
  no_sanitizer_report panel
}

# The program started from a folder of its own whose Extensions folder holds a file that is no
# library beside the video extension built with the program: at the default log level the log
# says which file did not load and why, the good extension still loads, and the program runs and
# ends as usual.
case_broken_extension() {
  local folder library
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
  start_in_job
  telvane=$saved
  wait_for_log "ReceiverApplication::run - ready" || case_failed brokenExtension "the program never got ready"
  grep -q -F "[$folder/Extensions/libBroken.so]Failed to load library: " "$log" ||
    case_failed brokenExtension "no line says why libBroken.so did not load: $(grep -m3 -F libBroken "$log")"
  grep "libBroken.so]" "$log" | grep -q "WARN" || case_failed brokenExtension "the reason is not a WARN line"
  if [ -f "$library" ]; then
    grep -q "Loaded extension " "$log" || case_failed brokenExtension "the video extension beside it did not load"
  fi
  close_main_window || case_failed brokenExtension "no main window shown"
  wait_bounded
  [ "$status" = 0 ] || case_failed brokenExtension "status $status: $(tail -5 "$err")"
  no_sanitizer_report brokenExtension
}

# named <case> <text...>: each text is on the terminal (standard error) and in a WARN line of the log.
named() {
  local name=$1 text
  shift
  for text in "$@"; do
    grep -q -F -- "$text" "$err" || case_failed "$name" "not said on the terminal: $text ($(head -c 600 "$err"))"
    grep -F -- "$text" "$log" | grep -q "WARN" || case_failed "$name" "no WARN line in the log: $text"
  done
}

# Words and files the program cannot use are named on the terminal and in the log, and the
# program starts all the same (a caller may pass words meant for others): unknown options, a
# double-dash word with its argument, a connection file that is not there; then a connection file
# with a line of junk and a yes/no setting that is neither.
case_bad_input() {
  local missing junk
  fresh_home badInput
  missing="$scratch/badInput/missing.telvane"
  start_in_job -frobnicate --connect somehost "$missing"
  wait_for_log "ReceiverApplication::run - ready" || case_failed badInput "the program did not start"
  named badInput '"-frobnicate" is neither an option' '"--connect" is neither an option' \
    '"somehost" is neither an option' "The settings file $missing does not exist"
  kill -INT "$pid"
  wait_bounded
  [ "$status" = 0 ] || case_failed badInput "status $status: $(tail -5 "$err")"

  fresh_home badFile
  junk="$scratch/badFile/junk.telvane"
  printf 'Telvane.Log.Level=INFO\nthis line is junk\nTelvane.Session.0.IsConnectOnStartup=maybe\n' >"$junk"
  start_in_job "$junk"
  wait_for_log "ReceiverApplication::run - ready" || case_failed badFile "the program did not start"
  named badFile "ill-formed line 2 of $junk" \
    "The value \"maybe\" of Telvane.Session.0.IsConnectOnStartup in $junk is none of 0, 1, true and false"
  close_main_window || case_failed badFile "no main window shown"
  wait_bounded
  [ "$status" = 0 ] || case_failed badFile "status $status: $(tail -5 "$err")"
  no_sanitizer_report badInput
}

# A sender that nobody listens for: the log at its default level names the address and port of
# each failed dial with the reason, and the end of the dial time.
case_unreachable_sender() {
  local down file
  fresh_home unreachable
  down=$(free_port)
  file="$scratch/unreachable/down.telvane"
  printf 'Telvane.Session.0.IsConnectOnStartup=1\nTelvane.Session.0.Hostname=127.0.0.1:%s\n' "$down" >"$file"
  start_in_job Telvane.Network.Timeout.Dialog=5000 "$file"
  wait_for_log "Gave up dialling the sender at 127.0.0.1 port $down after " ||
    case_failed unreachable "no line gives up on 127.0.0.1 port $down: $(grep -m3 -i "dial" "$log")"
  grep -F "Dialling the sender at 127.0.0.1 port $down failed (attempt 1): connection refused" "$log" |
    grep -q "INFO" || case_failed unreachable "the first failed dial is not named with its reason at INFO"
  kill -INT "$pid"
  wait_bounded
  [ "$status" = 0 ] || case_failed unreachable "status $status: $(tail -5 "$err")"
  no_sanitizer_report unreachable
}

# Qt's own options reach the program's Qt application: with no X display, "-platform offscreen"
# starts the program and it ends as usual; Qt's options and their values are not reported as
# unusable, while a word nobody takes still is.
case_qt_options() {
  fresh_home qtOptions
  local display=${DISPLAY:-}
  unset DISPLAY
  start_in_job -platform offscreen -qwindowtitle "a title" -frobnicate
  export DISPLAY=$display
  if ! wait_for_log "ReceiverApplication::run - ready"; then
    case_failed qtOptions "did not start: $(grep -v '^ *#' "$err" | tail -3)"
    return
  fi
  named qtOptions '"-frobnicate" is neither an option'
  if grep -E 'Ignoring the command-line argument "(-platform|offscreen|-qwindowtitle|a title)"' "$err" "$log"; then
    case_failed qtOptions "a Qt option was reported as unusable"
  fi
  kill -INT "$pid"
  wait_bounded
  [ "$status" = 0 ] || case_failed qtOptions "status $status: $(tail -5 "$err")"
  no_sanitizer_report qtOptions
}

# A connection file is someone else's: it cannot make the program print its usage or version and
# quit, nor set its other start-up switches or the user's own secrets and identity, and a value
# with a NUL byte in it is refused. The program starts and names each refused line.
case_file_switches() {
  local file key
  fresh_home fileSwitches
  file="$scratch/fileSwitches/switches.telvane"
  printf '%s\n' Telvane.Program.Print.Help=1 Telvane.Program.Print.Version=1 Telvane.Program.Splash.Enabled=1 \
    Telvane.Program.Path=/tmp/elsewhere Telvane.Security.PasswordScramblerKey=7 Telvane.AuthenticatorId=Other \
    Telvane.ParentProcessId=1 >"$file"
  printf 'Telvane.Session.0.Hostname=good.example.com\000.evil.example\n' >>"$file"
  start_in_job "$file"
  if ! wait_for_log "ReceiverApplication::run - ready"; then
    case_failed fileSwitches "did not start: $(head -c 300 "$err")"
    return
  fi
  for key in Program.Print.Help Program.Print.Version Program.Splash.Enabled Program.Path \
      Security.PasswordScramblerKey AuthenticatorId ParentProcessId Session.0.Hostname; do
    grep -F "Ignoring Telvane.$key in the connection file $file" "$log" | grep -q WARN ||
      case_failed fileSwitches "no WARN line refuses $key"
  done
  close_main_window || case_failed fileSwitches "no main window shown"
  wait_bounded
  [ "$status" = 0 ] || case_failed fileSwitches "status $status: $(tail -5 "$err")"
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
[ "$ran" -gt 0 ] || case_failed "$only" "no such case"
[ "$failures" = 0 ] && echo "all cases passed"
exit $((failures > 0))
