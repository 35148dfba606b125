#!/usr/bin/env bash
# The telvane program on an X display with a window manager connects to sender simulators on
# 127.0.0.1 and shows each one's desktop in a display window: a screenshot of the window holds
# the quadrants the simulator sent. Two starts:
#   file       a connection file names one sender, which the first session connects to on start-up;
#   directory  directory mode with a directory file of three senders for this user, the second of
#              them down: the person is told so (the status line's connect-timeout text and error
#              box 26, closed with Return), two windows show their desktops, and the one that is
#              down leaves no window.
# Closing the main window then ends the program with status 0.
# Usage: DirectorConnectProgramTest.sh <file|directory> <telvane> <senderSimulatorProcess> <windowCloser>
#        <desktop-in-picture.py> <artefacts folder>
set -uo pipefail
mode=$1
telvane=$2
simulator=$3
closer=$4
checker=$5
artefacts=$6
bound=120
width=320
height=200

scratch=$(mktemp -d "${TMPDIR:-/tmp}/telvane-connect.XXXXXX")
pid=
senders=()
cleanup() {
  [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null
  for sender in "${senders[@]}"; do kill "$sender" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $1" >&2
  [ -f "$log" ] && cp "$log" "$artefacts/director-connect-$mode.log"
  # The window tree at that moment, with the windows' names, goes with the log.
  xwininfo -root -tree >"$artefacts/director-connect-$mode-windows.txt" 2>&1
  exit 1
}

mkdir -p "$scratch/home" "$scratch/run" "$artefacts"
chmod 700 "$scratch/run"
export HOME="$scratch/home" XDG_STATE_HOME="$scratch/state" XDG_CONFIG_HOME="$scratch/config" \
       XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run"
log="$scratch/state/Tavix/telvane/tl.log"

# Starts a simulator that serves the desktop and signs users in, and appends its ssl port to
# ports once it is ready. Every simulator shares one CA, which the receiver is told to trust. A
# simulator runs until its input closes: this shell holds each one's input open until it ends.
start_sender() {
  local name=$1 out="$scratch/$1.out" fd
  mkfifo "$scratch/$name.in"
  "$simulator" --sender-id "$name" --desktop "$width" "$height" "${ca_args[@]}" <"$scratch/$name.in" >"$out" 2>&1 &
  senders+=($!)
  exec {fd}>"$scratch/$name.in"
  local deadline=$((SECONDS + bound))
  until grep -q "^ready" "$out" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the simulator $name never got ready: $(cat "$out")"
    sleep 0.1
  done
  ports+=("$(sed -n 's/^main .* -p \([0-9]*\).*/\1/p' "$out" | head -1)")
}

# A CA and a sender certificate for 127.0.0.1, made for this run.
. "$(dirname "${BASH_SOURCE[0]}")/SenderPki.sh"
. "$(dirname "${BASH_SOURCE[0]}")/FindWindows.sh"
make_sender_pki "$scratch" || fail "no test CA and sender certificate"
ca_args=(--ca "$scratch/ca.pem" --cert "$scratch/sender.pem" --key "$scratch/sender.key")

wait_for_log() {
  local deadline=$((SECONDS + bound))
  until grep -q -F -- "$1" "$log" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || return 1
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# The visible display windows (their titles carry the host and the frame rate).
display_windows() {
  find_windows --onlyvisible --name "127\.0\.0\.1 - [0-9]+ fps"
}

# Waits for count display windows, then checks that each shows the desktop; the pictures are kept.
check_windows() {
  local count=$1 ids=() deadline id
  deadline=$((SECONDS + bound))
  while [ "$SECONDS" -lt "$deadline" ]; do
    mapfile -t ids < <(display_windows)
    [ "${#ids[@]}" -ge "$count" ] && break
    sleep 0.2
  done
  [ "${#ids[@]}" -ge "$count" ] || fail "${#ids[@]} display windows instead of $count"
  for id in "${ids[@]}"; do
    check_window "$id"
  done
}

# One display window shows the desktop: its picture comes with the first image update and its
# paint, so it is taken again until the desktop is in it.
check_window() {
  local id=$1 picture="$artefacts/director-connect-$mode-$1.png" info verdict= deadline
  deadline=$((SECONDS + bound))
  while :; do
    info=$(xwininfo -id "$id" 2>/dev/null)
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
    if [ -n "$w" ] && ffmpeg -loglevel error -f x11grab -video_size "${w}x${h}" -i "${DISPLAY}+${x},${y}" \
      -frames:v 1 -y "$picture" && verdict=$(python3 "$checker" "$picture" "$width" "$height"); then
      echo "window $id: $verdict"
      return 0
    fi
    [ "$SECONDS" -lt "$deadline" ] || fail "the window $id never showed the desktop: $verdict"
    sleep 0.5
  done
}

args=(Telvane.Log.Level=DEBUG "Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem")
ports=()
case "$mode" in
file)
  start_sender sim-one
  cat >"$scratch/sender.telvane" <<CONNECTION
Telvane.Session.0.IsConnectOnStartup=1
Telvane.Session.0.Hostname=127.0.0.1:${ports[0]}
Telvane.Session.0.Username=tester
Telvane.Session.0.Password=secret
Telvane.Session.0.PasswordFormat=Clear
CONNECTION
  args+=("$scratch/sender.telvane")
  expected=1
  ;;
directory)
  start_sender sim-one
  # A port on which nobody listens: the second sender is down.
  down=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  start_sender sim-three
  user=$(id -un | tr '[:lower:]' '[:upper:]')
  echo "UNIX-DOMAIN $user 127.0.0.1:${ports[0]} 127.0.0.1:$down 127.0.0.1:${ports[1]}" >"$scratch/directory.txt"
  for session in 0 1 2; do
    args+=("Telvane.Session.$session.IsConnectOnStartup=1" "Telvane.Session.$session.Username=tester"
           "Telvane.Session.$session.Password=secret" "Telvane.Session.$session.PasswordFormat=Clear")
  done
  args+=(-directory "$scratch/directory.txt")
  expected=2
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac

title=$("$telvane" -version 2>&1 | sed -n '1s/ - .*//p')
"$telvane" "${args[@]}" 2>"$scratch/stderr" &
pid=$!
wait_for_log "The main window is shown" || fail "the main window never showed: $(tail -5 "$scratch/stderr")"
# The error box bears the program's name, as the main window does: the main window is the one
# that has it now.
main=$(find_windows --sync --name "^${title}\$" | head -1)
[ -n "$main" ] || fail "no main window titled \"$title\""
if [ "$mode" = directory ]; then
  # The sender that is down: once its dial time is over the person reads why and closes the box
  # with Return (the walk of the senders goes on once the box is answered).
  wait_for_log 'StatusWidget - status line: "Unable to Connect to Sender (Connect Timeout)"' ||
    fail "no connect-timeout text for the sender that is down"
  wait_for_log "ErrorHandler::displayMessage - error 26 shown" || fail "no error box 26 for the sender that is down"
  deadline=$((SECONDS + bound))
  box=
  while [ -z "$box" ] && [ "$SECONDS" -lt "$deadline" ]; do
    box=$(find_windows --onlyvisible --name "^${title}\$" | grep -v -x "$main" | head -1)
    [ -n "$box" ] || sleep 0.2
  done
  [ -n "$box" ] || fail "error 26 logged, but no box on the screen"
  size=$(xwininfo -root | sed -n 's/.*-geometry \([0-9]*x[0-9]*\).*/\1/p')
  ffmpeg -loglevel error -f x11grab -video_size "$size" -i "$DISPLAY" -frames:v 1 -y \
    "$artefacts/director-connect-$mode-error-26.png" || fail "no picture of the error box"
  xdotool windowactivate --sync "$box" key --clearmodifiers Return 2>/dev/null ||
    xdotool key --window "$box" Return || fail "could not answer the error box"
  wait_for_log "ErrorHandler::displayMessage - error 26 closed" || fail "Return did not close error box 26"
fi
check_windows "$expected"
if [ "$mode" = directory ]; then
  # The sender that is down leaves its window hidden once its attempt is over.
  wait_for_log "127.0.0.1:$down" || fail "no attempt on the sender that is down"
  deadline=$((SECONDS + bound))
  until grep -q "ConnectThread::handleFailure" "$log" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the attempt on the sender that is down never ended"
    sleep 0.2
  done
  shown=$(display_windows | wc -l)
  [ "$shown" = 2 ] || fail "$shown display windows with one sender down"
fi

# A connect minimises the main window: the person brings it back to close it.
for id in $(find_windows --name "^${title}\$"); do
  xdotool windowactivate "$id" >/dev/null 2>&1
done
"$closer" "$title" "$bound" || fail "could not close the main window"
# Sessions are connected, so the program asks first; the user confirms with Return.
deadline=$((SECONDS + bound))
box=
while [ -z "$box" ] && [ "$SECONDS" -lt "$deadline" ]; do
  box=$(find_windows --onlyvisible --name "^The Receiver$" | head -1)
  [ -n "$box" ] || sleep 0.2
done
[ -n "$box" ] || fail "closing with connected sessions asked nothing"
xdotool windowactivate --sync "$box" key --clearmodifiers Return 2>/dev/null ||
  xdotool key --window "$box" Return || fail "could not answer the question"
deadline=$((SECONDS + bound))
while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after the window closed"
wait "$pid"
status=$?
pid=
[ "$status" = 0 ] || fail "status $status: $(tail -5 "$scratch/stderr")"
grep -q "The main window was closed; stopping" "$log" || fail "no ordered shutdown in the log"
cp "$log" "$artefacts/director-connect-$mode.log"
echo "passed"
