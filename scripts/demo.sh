#!/usr/bin/env bash
# The demo: telvane connected to the system's own sender. Usage:
#   demo.sh <telvane> <wholeRoadSenderHost> [<folder>|- [arguments for telvane]]
# Starts, each as a process of its own: a virtual X desktop for the sender (Xvfb) with an xterm on
# it, the whole-road sender host capturing that desktop (a CA and a sender certificate made for the
# run, a user name and a password made for the run), and telvane with a connection file that
# connects to the host at start-up, signs in with that password and trusts that CA. telvane runs
# on the display in DISPLAY, or on a virtual display of its own when there is no desktop session.
# Says on standard error what it started and how to end it; when telvane ends (its window closed)
# or on Ctrl+C it ends everything it started and says so. No process it starts reads the terminal:
# started from one, each runs in a background group of its own, where a read of the terminal
# would stop it. telvane gets settings, state and data
# folders of its own in the folder ("-" or none: a fresh one, removed at the end), so the person's
# own settings are left alone; a folder given (missing or empty) is kept, with the logs in it.
# scripts/run.sh --demo builds the programs and ends here.
set -uo pipefail
if [ $# -lt 2 ] || [ ! -x "$1" ] || [ ! -x "$2" ]; then
  echo "usage: demo.sh <telvane program> <wholeRoadSenderHost program> [<folder>|- [arguments for telvane]]" >&2
  exit 2
fi
telvane=$1
host=$2
folder=${3:--}
shift $(($# < 3 ? $# : 3))
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The sender's desktop: room for an xterm, and smaller than most screens, so that telvane's window
# shows it whole.
width=1024
height=768
bound=60

say() { echo "demo: $*" >&2; }
for tool in Xvfb xterm openssl; do
  command -v "$tool" >/dev/null 2>&1 || { say "$tool is not installed (scripts/setup.sh installs it)"; exit 1; }
done
if [ "$folder" != - ]; then
  keep=1
  mkdir -p "$folder" || exit 1
  [ -z "$(ls -A "$folder")" ] || { say "the folder $folder is not empty"; exit 2; }
  folder=$(cd "$folder" && pwd)
else
  folder=$(mktemp -d "${TMPDIR:-/tmp}/telvane-demo.XXXXXX") || exit 1
  keep=
fi

# Every process started here, in the order it was started; ended in the other order.
started=()
names=()
telvane_pid=
hostin=
ending=
end_all() {
  [ -z "$ending" ] || return
  ending=1
  trap '' INT TERM HUP
  # telvane first, in order (it ends its session on SIGTERM), then the host, whose input closes.
  if [ -n "$telvane_pid" ] && kill -0 "$telvane_pid" 2>/dev/null; then
    kill -TERM "$telvane_pid" 2>/dev/null
    stop_within "$telvane_pid" 20
  fi
  [ -z "$hostin" ] || exec {hostin}>&-
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    if kill -0 "${started[i]}" 2>/dev/null; then
      [ "${names[i]}" = "the sender host" ] && stop_within "${started[i]}" 10
      # The whole group: a job's own children (the picture's ffmpeg) go with it.
      kill -TERM -- "-${started[i]}" 2>/dev/null || kill -TERM "${started[i]}" 2>/dev/null
      stop_within "${started[i]}" 10
    fi
    wait "${started[i]}" 2>/dev/null
  done
  say "ended ${#started[@]} processes: $(IFS=,; echo "${names[*]}" | sed 's/,/, /g')"
  if [ -n "$keep" ]; then
    say "the logs stay in $folder"
  else
    rm -rf "$folder"
  fi
}
# stop_within <pid> <seconds>: waits that long for the process to end, then kills it.
stop_within() {
  local deadline=$((SECONDS + $2))
  while kill -0 "$1" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
  kill -KILL "$1" 2>/dev/null
}
trap end_all EXIT
trap 'say "interrupted"; exit 130' INT TERM HUP
# Each process in a process group of its own: a Ctrl+C reaches this script, which ends them in order.
set -m
fail() {
  say "$1"
  exit 1
}

# virtual_display <name> <WIDTHxHEIGHT>: an Xvfb whose display number it picks itself; sets
# $display.
virtual_display() {
  mkfifo "$folder/$1.number"
  Xvfb -displayfd 3 -screen 0 "$2x24" -nolisten tcp -noreset 3>"$folder/$1.number" 2>"$folder/$1-xvfb.log" \
    </dev/null &
  started+=($!)
  names+=("the $1's virtual display")
  local number=
  read -r -t 30 number <"$folder/$1.number" || fail "the $1's Xvfb did not start: $(cat "$folder/$1-xvfb.log")"
  display=":$number"
}

virtual_display sender "${width}x${height}"
sender_display=$display
# telvane's display: a virtual one too when there is no desktop session. Made before the sender
# host's input is opened, so that it does not hold that input open.
receiver_screen=
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  receiver_screen=1280x1024
  virtual_display receiver "$receiver_screen"
  export DISPLAY=$display
  where="on the virtual display $DISPLAY (there is no desktop session here, so no screen shows it)"
else
  where="on the display ${DISPLAY:-$WAYLAND_DISPLAY}"
fi
# A selection made in the xterm is its copy: the host shares the display's CLIPBOARD, which xterm
# fills only with this resource (else its selections stay PRIMARY); the middle button and
# Shift+Insert then paste from it too.
DISPLAY=$sender_display xterm -T "telvane demo: the sender's desktop" -geometry 100x40+20+20 \
  -xrm 'XTerm*selectToClipboard: true' -e bash -c \
  'echo "This is the sender'"'"'s desktop (X display $DISPLAY), shown by telvane; type here."; exec bash -i' \
  </dev/null &
xterm_pid=$!
started+=($xterm_pid)
names+=("the xterm")
# Keys go to the window that has the focus: the xterm's, once it is there.
if command -v xdotool >/dev/null 2>&1; then
  deadline=$((SECONDS + bound))
  until window=$(DISPLAY=$sender_display xdotool search --onlyvisible --name "^telvane demo" 2>/dev/null | head -1) &&
    [ -n "$window" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the xterm did not show"
    sleep 0.1
  done
  DISPLAY=$sender_display xdotool windowfocus "$window" 2>/dev/null
fi

. "$here/../tests/Program/testing/SenderPki.sh"
make_sender_pki "$folder" || fail "no CA and sender certificate could be made (openssl)"
user=demo
password=$(openssl rand -hex 8)
mkfifo "$folder/host.in"
"$host" --x-display "$sender_display" --generations DisplayStream --sender-id telvane-demo --password "$password" \
  --ca "$folder/ca.pem" --cert "$folder/sender.pem" --key "$folder/sender.key" <"$folder/host.in" \
  >"$folder/host.out" 2>"$folder/host.log" &
started+=($!)
names+=("the sender host")
host_pid=$!
exec {hostin}>"$folder/host.in"
# The host ends when its input closes: only this script may hold it open, so every process
# started after this line is started with it closed.
deadline=$((SECONDS + bound))
until grep -q '^ready' "$folder/host.out" 2>/dev/null; do
  kill -0 "$host_pid" 2>/dev/null || fail "the sender host ended: $(tail -5 "$folder/host.log")"
  [ "$SECONDS" -lt "$deadline" ] || fail "the sender host did not get ready: $(tail -5 "$folder/host.log")"
  sleep 0.1
done
port=$(sed -n 's/^main .* -p \([0-9][0-9]*\).*/\1/p' "$folder/host.out" | head -1)
[ -n "$port" ] || fail "no port in the sender host's lines: $(cat "$folder/host.out")"

cat >"$folder/demo.telvane" <<CONNECTION
Telvane.Session.0.IsConnectOnStartup=1
Telvane.Session.0.Hostname=127.0.0.1:$port
Telvane.Session.0.Username=$user
Telvane.Session.0.Password=$password
Telvane.Session.0.PasswordFormat=Clear
CONNECTION

log="$folder/state/Tavix/telvane/tl.log"
XDG_CONFIG_HOME="$folder/config" XDG_STATE_HOME="$folder/state" XDG_DATA_HOME="$folder/data" \
  "$telvane" "Telvane.Network.CertificateVerification.CA.Path=$folder/ca.pem" "$folder/demo.telvane" "$@" \
  </dev/null {hostin}>&- &
telvane_pid=$!
started+=($telvane_pid)
names+=("telvane")

say "the sender's desktop: the virtual display $sender_display (${width}x${height}) with an xterm (process $xterm_pid)"
say "the sender host: process $host_pid, serving 127.0.0.1:$port; user \"$user\", password \"$password\"; its lines in $folder/host.out, its errors in $folder/host.log"
say "telvane: process $telvane_pid $where, connecting by $folder/demo.telvane; its log is $log"
# Nobody sees a virtual display: once telvane's display window shows frames, a picture of its
# whole screen is written beside the logs, and the command that takes it again is said.
if [ -n "$receiver_screen" ]; then
  shot="$folder/telvane-screen.png"
  grab="ffmpeg -nostdin -loglevel error -f x11grab -draw_mouse 0 -video_size $receiver_screen -i $DISPLAY -frames:v 1 -y $shot"
  if command -v xdotool >/dev/null 2>&1 && command -v ffmpeg >/dev/null 2>&1; then
    (
      deadline=$((SECONDS + bound * 3))
      # The window's title carries the frame rate of the last second: above 0 while frames come.
      # A still desktop sends none after its first frames, so on a busy machine that second can
      # pass unseen; a display window that has shown for ten seconds is taken as it is.
      shown=
      until xdotool search --onlyvisible --name ' - [1-9][0-9]* fps' >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] && kill -0 "$telvane_pid" 2>/dev/null || exit 0
        if [ -z "$shown" ] && xdotool search --onlyvisible --name ' - [0-9]+ fps' >/dev/null 2>&1; then
          shown=$SECONDS
        fi
        [ -z "$shown" ] || [ $((SECONDS - shown)) -lt 10 ] || break
        sleep 0.5
      done
      $grab && say "telvane's screen, as it showed the sender's frames: $shot (taken again with: $grab)"
    ) </dev/null {hostin}>&- &
    started+=($!)
    names+=("the screen picture")
  else
    say "to look at telvane's screen, take a picture of it: $grab"
  fi
fi
say "type into the sender's xterm in telvane's window; close telvane's window or press Ctrl+C here to end the demo"
# The end: telvane's own (its window closed), or an interrupt, whose trap ends the script.
wait "$telvane_pid"
status=$?
# A stopped or continued child also ends a wait: only an ended telvane ends the demo.
while kill -0 "$telvane_pid" 2>/dev/null; do
  wait "$telvane_pid"
  status=$?
done
say "telvane ended (status $status)"
exit 0
