#!/usr/bin/env bash
# What a sender asks the telvane program over the program's callback object, on an X display with
# a window manager, against the sender simulator process (its "disconnect", "reconnect COOKIE",
# "floor 0|1" and "version" commands ask the receiver that registered last). Two starts:
#   asks  the session of a connection file: the sender asks the receiver's version (the text is
#         "20.4.2.9063"), takes the floor and gives it back (the program's floor state follows both),
#         asks for a reconnect as it hands over to a new instance of itself (the session signs in
#         again with the cookie, no box is shown, and the desktop is back), then ends the session (the display window goes within a few
#         seconds, long before the connection monitor's time-out, as closed by the sender, and the
#         status line says so). Every step is checked even when one before it failed.
#   pam   the person types the sender's address into the launcher and a user name and password
#         into the sign-in box; the sender signs in through a PAM conversation, whose prompts the
#         program answers with what was typed for that sender, and the desktop is shown.
# Closing the main window then ends the program with status 0. Pictures go to artefacts/sender-requests.
# Usage: SenderRequestsProgramTest.sh <asks|pam> <telvane> <senderSimulatorProcess> <windowCloser> <artefacts folder>
set -uo pipefail
mode=$1
telvane=$2
simulator=$3
closer=$4
artefacts=$5/sender-requests
bound=120
# What "at once" allows for a sender's request: far below the connection monitor's error time-out
# (30 s by default), which never runs out here anyway, since the simulator keeps answering.
step=15

for tool in xdotool xwininfo ffmpeg openssl; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"; exit 0; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/telvane-sender-requests.XXXXXX")
pid=
simpid=
cleanup() {
  [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null
  exec 3>&- 2>/dev/null
  if [ -n "$simpid" ]; then
    kill "$simpid" 2>/dev/null
    wait "$simpid" 2>/dev/null
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $1" >&2
  [ -f "${log:-}" ] && cp "$log" "$artefacts/sender-requests-$mode.log" && tail -20 "$log" >&2
  [ -f "$scratch/simulator.out" ] && cp "$scratch/simulator.out" "$artefacts/simulator-$mode.out"
  [ -f "$scratch/stderr" ] && tail -5 "$scratch/stderr" >&2
  screen_at_failure
  exit 1
}

. "$(dirname "${BASH_SOURCE[0]}")/ProgramHome.sh"
. "$(dirname "${BASH_SOURCE[0]}")/SenderPki.sh"
. "$(dirname "${BASH_SOURCE[0]}")/FindWindows.sh"
. "$(dirname "${BASH_SOURCE[0]}")/PersonSteps.sh"
make_sender_pki "$scratch" || fail "no test CA and sender certificate"

# The simulator serves until its standard input closes (fd 3); it takes the user "tester" (PAM) and
# the password "secret" only.
case "$mode" in
asks) sign_in_args=() ;;
pam) sign_in_args=(--pam tester) ;;
*) fail "unknown mode $mode" ;;
esac
mkfifo "$scratch/simulator.in"
"$simulator" --sender-id sender-requests --password secret "${sign_in_args[@]}" --desktop 320 200 \
  --ca "$scratch/ca.pem" --cert "$scratch/sender.pem" --key "$scratch/sender.key" \
  <"$scratch/simulator.in" >"$scratch/simulator.out" 2>"$scratch/simulator.err" &
simpid=$!
exec 3>"$scratch/simulator.in"
until_true "the simulator" grep -q '^ready' "$scratch/simulator.out"
port=$(sed -n 's/^ssl .* -p \([0-9][0-9]*\).*/\1/p' "$scratch/simulator.out" | head -1)
[ -n "$port" ] || fail "no port in the simulator's proxies: $(cat "$scratch/simulator.out")"
address="127.0.0.1:$port"

count() { grep -c -F -- "$1" "$log"; }
said() { grep -c -F -x -- "$1" "$scratch/simulator.out"; }
sim_lines() { wc -l <"$scratch/simulator.out"; }
# The simulator's answer to the command sent after it had printed $2 lines.
answer_after() { tail -n +"$(($2 + 1))" "$scratch/simulator.out" | grep -m1 -E "$1"; }
answered_after() { [ -n "$(answer_after "$1" "$2")" ]; }
ask() {
  local before
  before=$(sim_lines)
  echo "$1" >&3
  until_true "the simulator's answer to \"$1\"" answered_after "^(${2}|error ${1%% *}:)" "$before"
  answer_after "^(${2}|error ${1%% *}:)" "$before"
}
display_window_shown() { [ -n "$(find_windows --onlyvisible --maxdepth 2 --name "127\.0\.0\.1 - [0-9]+ fps")" ]; }
no_display_window() { ! display_window_shown; }
# The window shows the desktop: its picture comes with an image update and its paint.
desktop_shown() {
  local id
  id=$(find_windows --onlyvisible --maxdepth 2 --name "127\.0\.0\.1 - [0-9]+ fps" | head -1)
  [ -n "$id" ] && window_picture "$id" "$artefacts/$1.png" &&
    python3 "$checker" "$artefacts/$1.png" 320 200 >/dev/null
}
checker="$(dirname "${BASH_SOURCE[0]}")/../testing/desktop-in-picture.py"

# within <seconds> <what> <command...>: like until_true with its own bound; false (not a failure)
# when the bound runs out, so that the steps after it are checked as well.
within() {
  local limit=$1 what=$2
  shift 2
  local deadline=$((SECONDS + limit))
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "not within ${limit} s: $what" >&2
      return 1
    fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for $what"
    sleep 0.1
  done
}
failures=()
broken() { failures+=("$1"); echo "FAILED STEP: $1" >&2; }

title=$("$telvane" -version 2>&1 | sed -n '1s/ - .*//p')
args=(Telvane.Log.Level=DEBUG "Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem")
if [ "$mode" = asks ]; then
  cat >"$scratch/sender.telvane" <<CONNECTION
Telvane.Session.0.IsConnectOnStartup=1
Telvane.Session.0.Hostname=$address
Telvane.Session.0.Username=tester
Telvane.Session.0.Password=secret
Telvane.Session.0.PasswordFormat=Clear
CONNECTION
  args+=("$scratch/sender.telvane")
fi
"$telvane" "${args[@]}" 2>"$scratch/stderr" &
pid=$!
until_true "the program to get ready" logged "ReceiverApplication::run - ready"
main_found() { main=$(find_windows --onlyvisible --name "^${title}\$" | head -1); [ -n "$main" ]; }

if [ "$mode" = pam ]; then
  until_true "a main window titled \"$title\"" main_found
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || xdotool windowfocus --sync "$main"
  before=$(sign_ins)
  connect_to "$address" pam-1
  sign_in "$before" pam-2-sign-in tester secret
  until_true "the sender's PAM conversation" grep -q "^pam-" "$scratch/simulator.out"
  answers=$(grep -m1 "^pam-" "$scratch/simulator.out")
  [ "$answers" = "pam-answers tester password right" ] ||
    fail "the PAM prompts were not answered with what was typed for the sender: \"$answers\""
  until_true "the sign-in" logged "[Connect Task] Authenticated to sender Finished"
  until_true "the desktop in the display window" desktop_shown pam-3-desktop
  [ "$(said "call authenticatePam")" = 1 ] || fail "the PAM sign-in was not made once: $(said "call authenticatePam")"
else
  until_true "the desktop in the display window" desktop_shown asks-1-desktop

  answer=$(ask version "receiver-version")
  [ "$answer" = "receiver-version 20.4.2.9063" ] || broken "the version the sender asked: \"$answer\""

  # A receiver alone with its sender holds the floor: the sender takes it, then gives it back.
  for owner in 0 1; do
    held=$([ "$owner" = 1 ] && echo "holds" || echo "no longer holds")
    answer=$(ask "floor $owner" "floor-set")
    if [ "$answer" != "floor-set $owner" ]; then
      broken "the floor the sender gave ($owner): \"$answer\""
    elif ! within "$step" "the floor state ($owner)" logged "this receiver $held the floor"; then
      broken "the floor state did not follow the sender's word $owner"
    fi
  done

  reconnects=$(said "call AuthenticateUsingReconnectInfo")
  cookie_sign_in() { [ "$(said "call AuthenticateUsingReconnectInfo")" -gt "$reconnects" ]; }
  boxes=$(sign_ins)
  answer=$(ask "reconnect cookie-from-sender" "asked reconnect")
  if [ "$answer" != "asked reconnect" ]; then
    broken "the reconnect the sender asked for: \"$answer\""
  elif ! within "$step" "the reconnect's sign-in with the cookie" cookie_sign_in; then
    broken "the reconnect the sender asked for never signed in with the cookie"
  elif ! within "$bound" "the desktop after the reconnect" desktop_shown asks-2-reconnected; then
    broken "no desktop after the reconnect"
  fi
  [ "$(sign_ins)" = "$boxes" ] || broken "the reconnect asked the person to sign in"

  answer=$(ask disconnect "asked disconnect")
  asked_at=$SECONDS
  if [ "$answer" != "asked disconnect" ]; then
    broken "the disconnect the sender asked for: \"$answer\""
  elif ! within "$step" "the display window to go" no_display_window; then
    broken "the display window stayed after the sender's disconnect"
  else
    echo "the display window went $((SECONDS - asked_at)) s after the sender's disconnect"
    # The session ends for the reason "Connection closed by sender" (4), the person reads that it
    # is disconnected, and no time-out is reported (error box 0).
    logged "createDisconnectCommand - reason=4" || broken "the session did not end as closed by the sender"
    within "$step" "the disconnected text" logged "StatusWidget - status line: \"Disconnected from 127.0.0.1\"" ||
      broken "no disconnected text after the sender's disconnect"
    logged "ErrorHandler::displayMessage - error 0 shown" && broken "the sender's disconnect was reported as a time-out"
  fi
fi

# A connect minimises the main window: the person brings it back to close it.
any_main() { [ -n "$(find_windows --name "^${title}\$")" ]; }
until_true "a main window titled \"$title\"" any_main
for id in $(find_windows --name "^${title}\$"); do
  xdotool windowactivate "$id" >/dev/null 2>&1
done
"$closer" "$title" "$bound" || fail "could not close the main window"
# With a session still connected the program asks first; the person confirms with Return.
question() { find_windows --onlyvisible --maxdepth 2 --name "^The Receiver\$" | head -1; }
deadline=$((SECONDS + 10))
while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
  box=$(question)
  if [ -n "$box" ]; then
    xdotool windowactivate --sync "$box" key --clearmodifiers Return 2>/dev/null || xdotool key --window "$box" Return
    break
  fi
  sleep 0.2
done
deadline=$((SECONDS + bound))
while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after its window closed"
wait "$pid"
status=$?
pid=
[ "$status" = 0 ] || fail "status $status: $(tail -5 "$scratch/stderr")"
cp "$log" "$artefacts/sender-requests-$mode.log"
cp "$scratch/simulator.out" "$artefacts/simulator-$mode.out"
if [ "${#failures[@]}" -gt 0 ]; then
  printf 'FAIL: %s\n' "${failures[@]}" >&2
  exit 1
fi
echo "passed; pictures in $artefacts"
