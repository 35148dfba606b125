#!/usr/bin/env bash
# The telvane program on an X display with a window manager connects to sender simulators on
# 127.0.0.1 and shows each one's desktop in a display window: a screenshot of the window holds
# the quadrants the simulator sent. Two starts:
#   file       a connection file names one sender, which the first session connects to on start-up;
#   directory  directory mode with a directory file of three senders for this user, the second of
#              them down: the person is told so (the status line's connect-timeout text and error
#              box 26, closed with Return), two windows show their desktops, and the one that is
#              down leaves no window.
#   readme     the README's directory-mode example as written: its two senders, their CA file and
#              the directory file made by its lines in a folder laid out as the checkout (whose
#              build/demo is this build), and telvane started with its arguments (the built program
#              in place of scripts/run.sh, which builds one): both windows show their desktops.
# Closing the main window then ends the program with status 0.
# Usage: DirectorConnectProgramTest.sh <file|directory|readme>
. "$TELVANE_PROGRAM_KIT/Kit.sh"
mode=$1
require_tools xdotool xwininfo ffmpeg python3 openssl
kit_start "director-connect-$mode"
width=320
height=200
on_failure() { xwininfo -root -tree >"$artefacts/director-connect-$mode-windows.txt" 2>&1; }

# Every simulator serves the desktop, signs users in and shares one CA, which the receiver is told
# to trust.
make_sender_pki "$scratch" || fail "no test CA and sender certificate"
ports=()
start_simulator() {
  start_sender "$1" "$simulator" --sender-id "$1" --desktop "$width" "$height" --ca "$scratch/ca.pem" \
    --cert "$scratch/sender.pem" --key "$scratch/sender.key"
  ports+=("$(sender_port "$1" main)")
}

# Waits for count display windows, then checks that each shows the desktop; the pictures are kept.
enough_windows() { [ "$(display_windows | wc -l)" -ge "$1" ]; }
check_windows() {
  local id
  until_true "$1 display windows (now $(display_windows | wc -l))" enough_windows "$1"
  for id in $(display_windows); do
    # The picture comes with the first image update and its paint, so it is taken again until the
    # desktop is in it.
    until_true "the window $id to show the desktop" desktop_shown "$id" \
      "$artefacts/director-connect-$mode-$id.png" "$width" "$height"
    echo "window $id: $verdict"
  done
}

args=(Telvane.Log.Level=DEBUG "Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem")
case "$mode" in
file)
  start_simulator sim-one
  connection_file "$scratch/sender.telvane" "127.0.0.1:${ports[0]}"
  args+=("$scratch/sender.telvane")
  expected=1
  ;;
directory)
  start_simulator sim-one
  # A port on which nobody listens: the second sender is down.
  down=$(free_port)
  start_simulator sim-three
  user=$(id -un | tr '[:lower:]' '[:upper:]')
  echo "UNIX-DOMAIN $user 127.0.0.1:${ports[0]} 127.0.0.1:$down 127.0.0.1:${ports[1]}" >"$scratch/directory.txt"
  for session in 0 1 2; do
    args+=("Telvane.Session.$session.IsConnectOnStartup=1" "Telvane.Session.$session.Username=tester"
           "Telvane.Session.$session.Password=secret" "Telvane.Session.$session.PasswordFormat=Clear")
  done
  args+=(-directory "$scratch/directory.txt")
  expected=2
  ;;
readme)
  width=640
  height=400
  checkout=$scratch/checkout
  mkdir -p "$checkout/build"
  ln -s "${simulator%/core/LegacyProtocol/Session/senderSimulatorProcess}" "$checkout/build/demo"
  readme=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/README.md
  # The example's lines up to telvane's start, and that start's arguments.
  example=$(/usr/bin/python3 -c '
import re, sys
blocks = [b for b in re.findall(r"```\n(.*?)```", open(sys.argv[1]).read(), re.S) if "-directory two-senders.txt" in b]
sys.exit("no directory-mode example in the README") if len(blocks) != 1 else print(blocks[0], end="")' "$readme") ||
    fail "the README's directory-mode example: $example"
  setup=$(sed '/^bash scripts\/run.sh /,$d' <<<"$example")
  start=$(sed -n '/^bash scripts\/run.sh /,$p' <<<"$example" | sed -e ':a' -e '/\\$/N; s/\\\n//; ta')
  [[ "$start" == "bash scripts/run.sh "* ]] || fail "the example does not start telvane with scripts/run.sh: $start"
  cd "$checkout" || fail "no folder $checkout"
  # Line by line in this shell, each sender's pipeline in a process group of its own, whose
  # processes are tracked as soon as it starts.
  set -m
  while IFS= read -r line; do
    eval "$line" || fail "the example's line failed: $line"
    if [[ "$line" == *" &" ]]; then
      for process in $(pgrep -g "$(jobs -p | tail -1)"); do track "$process"; done
    fi
  done <<<"$setup"
  set +m
  eval "args=(${start#bash scripts/run.sh })"
  args+=(Telvane.Log.Level=DEBUG)
  expected=2
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac

start_program "${args[@]}"
until_true "the main window" logged "The main window is shown"
# The error box bears the program's name, as the main window does: the main window is the one
# that has it now.
find_main
if [ "$mode" = directory ]; then
  # The sender that is down: once its dial time is over the person reads why and closes the box
  # with Return (the walk of the senders goes on once the box is answered).
  until_true "the connect-timeout text for the sender that is down" \
    logged 'StatusWidget - status line: "Unable to Connect to Sender (Connect Timeout)"'
  dismiss_error 26 "director-connect-$mode-error-26"
fi
check_windows "$expected"
if [ "$mode" = directory ]; then
  # The sender that is down leaves its window hidden once its attempt is over.
  until_true "an attempt on the sender that is down" logged "127.0.0.1:$down"
  until_true "the attempt on the sender that is down to end" logged "ConnectThread::handleFailure"
  shown=$(display_windows | wc -l)
  [ "$shown" = 2 ] || fail "$shown display windows with one sender down"
fi

# Sessions are connected, so the program asks first; the user confirms with Return.
close_program confirm
logged "The main window was closed; stopping" || fail "no ordered shutdown in the log"
cp "$log" "$artefacts/director-connect-$mode.log"
echo "passed"
