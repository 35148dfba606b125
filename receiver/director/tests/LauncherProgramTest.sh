#!/usr/bin/env bash
# A person's steps at the launcher, replayed with xdotool on an X display with a window manager
# (run-with-xvfb.sh, then with-window-manager.sh), against the real program and the sender simulator
# process: type the simulator's address into the host field, press Return (Connect), and follow the
# status line through the program's log. A picture of the screen is written for each state.
#
# First the launcher's size (610 wide, 185 high under the menu bar) and its menu bar: the launcher
# has no header buttons, so the settings, About and Help are opened from the Help menu with keys.
#
# While the program makes no sessions, the connect is answered as a failed one: the status line
# reads "Unable to Connect to Sender" and the launcher is usable again. Once sessions exist, the
# check named "session-window-and-failures" asserts what a person sees of three failed connects,
# each a status text and an error box dismissed with Return: a sender that is down ("Unable to
# Connect to Sender (Connect Timeout)", error 26, after the dial time of 5 s given on the command
# line), a certificate the person refuses by closing its prompt unanswered under the policy "Deny"
# ("Unable to Connect to Sender", error 39) and a wrong password ("Authentication Failed", error 2). Then it asserts the
# progress text, the sign-in typed into its box, the display window, the launcher's connected
# look (the status line reads "Connected", the button "Disconnect", and the main window is
# minimised until the person brings it back), and the disconnect question when the window closes;
# it is skipped (status 77, not run) only when the program logs that it has no session to connect.
. "$TELVANE_PROGRAM_KIT/Kit.sh"
require_tools xdotool xwininfo xprop ffmpeg python3 openssl
kit_start launcher launcher
bound=90
status_shown() { logged "StatusWidget - status line: \"$1\""; }

# A CA and a sender certificate for 127.0.0.1, made for this run: the connect that should succeed
# trusts the CA, so no certificate question waits for an answer nobody gives.
make_sender_pki "$scratch" || fail "no test CA and sender certificate"
trust="Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem"

# The sender simulator takes the password "secret" only; a second sender has a certificate of its
# own CA, which the program does not trust.
start_sender simulator "$simulator" --sender-id launcher --password secret --desktop 320 240 --ca "$scratch/ca.pem" \
  --cert "$scratch/sender.pem" --key "$scratch/sender.key"
start_sender stranger "$simulator" --sender-id stranger
address="127.0.0.1:$(sender_port simulator ssl)"
strangerport=$(sender_port stranger main)
# A port on which nobody listens: a sender that is down.
down=$(free_port)

start_launcher() {
  start_program Telvane.Log.Level=DEBUG "$@"
  wait_ready
  find_main --sync --onlyvisible
  activate "$main"
}
# Closes the main window; with "confirm", a session is connected and the program asks first
# whether to disconnect it. The run asks before every disconnect too (IsDisconnectWarningEnabled),
# yet closing asks once: the person first answers Cancel, and the program goes on with its
# session; closing again, the person answers yes, and the program ends with no further question.
answer_disconnect() {
  until_true "the disconnect question" question_shown
  shot "$1"
  answer_question "$2"
}
stop_program() {
  close_main_window || fail "could not close the main window"
  if [ "${1:-}" = confirm ]; then
    answer_disconnect 5-disconnect-question Escape
    until_true "the question answered" no_question
    kill -0 "$pid" 2>/dev/null || fail "the program ended although the person answered Cancel"
    display_window || fail "the session's window went although the person answered Cancel"
    close_main_window || fail "could not close the main window again"
    answer_disconnect 5-disconnect-question-again Return
  fi
  wait_program_end
}
main_minimised() { ! main_viewable; }
connects() { grep -c -F 'ZqMainUI::slotConnectToSender - host' "$log"; }

# from_help_menu <letter> <slot> <picture>: the launcher has no header buttons, so the person opens
# the menu bar's Help menu with Alt+H and picks an entry by its underlined letter. The window it
# opens is pictured over the launcher and closed with Escape; $opened holds its size.
from_help_menu() {
  local letter=$1 slot=$2 picture=$3 window
  xdotool windowactivate --sync "$main" >/dev/null 2>&1
  before_menu=$(window_ids)
  xdotool key alt+h
  # The menu is a window of its own: the letter goes to it once it is open.
  until_true "the Help menu" more_windows
  xdotool key "$letter"
  until_true "the menu's entry" logged "UIDirector::$slot"
  until_true "the window of $slot" some_new_window
  window=$(new_windows | head -1)
  opened=$(window_size "$window")
  shot "$picture"
  activate "$window"
  xdotool key Escape
  until_true "the window of $slot closed" no_new_window
  xdotool windowactivate --sync "$main" >/dev/null 2>&1
}

start_launcher "$trust" Telvane.Network.Timeout.Dialog=5000 Telvane.Network.Certificate.VerificationPolicy=Deny \
  Telvane.IsDisconnectWarningEnabled=1
shot 1-launcher
# The launcher is 610 wide; the window is its 185 high plus the menu bar's height.
launcher=$(window_size "$main")
[ "${launcher%x*}" = 610 ] && [ "${launcher#*x}" -gt 185 ] && [ "${launcher#*x}" -lt 245 ] ||
  fail "the main window is $launcher, not the launcher's 610x185 and a menu bar"
echo "main window $launcher: the launcher's 610x185 and the menu bar's $((${launcher#*x} - 185)) pixels"
from_help_menu p slotShowSettings 1-settings-from-menu
# The detached settings open at their own size, never below the launcher's.
[ "$opened" = 689x450 ] || fail "the settings opened at $opened, not 689x450"
from_help_menu a slotShowAboutWindow 1-about-from-menu
# Help opens the user guide; no guide is shipped, so the person is told that the help file is
# missing (error 24), not that a browser would not start.
xdotool windowactivate --sync "$main" >/dev/null 2>&1
before_menu=$(window_ids)
xdotool key alt+h
until_true "the Help menu" more_windows
xdotool key h
dismiss_error 24 1-help-from-menu
xdotool windowactivate --sync "$main" >/dev/null 2>&1
shot 1-launcher-after-menu
[ "$(window_size "$main")" = "$launcher" ] || fail "the launcher is $(window_size "$main") after the menu's windows"
connect_to "127.0.0.1:$down" 1
until_true "the director's answer" grep -q -E "no sessions exist, cannot connect|UIDirector::connectToSender - +host: " "$log"

if logged "no sessions exist, cannot connect"; then
  until_true "the failed-connect text" status_shown "Unable to Connect to Sender"
  shot 2-no-session
  # The launcher is usable again: a further Return connects again.
  before=$(connects)
  xdotool key Return
  until_true "a further connect" at_least connects $((before + 1))
  stop_program
  # Passed so far, yet the session steps were never taken: the run counts as not run.
  echo "SKIP session-window-and-failures: the program made no session (\"no sessions exist\")"
  exit 77
fi

# session-window-and-failures
# The sender that is down: after the dial time the connect ends as timed out.
until_true "the connect-timeout text" status_shown "Unable to Connect to Sender (Connect Timeout)"
dismiss_error 26 2-sender-down

# The sender whose certificate nobody vouches for: its prompt, closed unanswered, is a "no". The
# run's verification policy is "Deny", so the refusal is reported as error 39 (under "Prompt" the
# person's own "no" needs no box).
connect_to "127.0.0.1:$strangerport" 2
until_true "the certificate prompt's window" at_least visible_windows 2
prompt_id=$(find_windows --onlyvisible --pid "$pid" --name . | while read -r id; do
  name=$(xdotool getwindowname "$id" 2>/dev/null)
  [ "$name" != "$title" ] && [ "$name" != "$untitled" ] && [ -n "$name" ] && echo "$id"
done | head -1)
[ -n "$prompt_id" ] || fail "no window of the certificate prompt"
prompt=$(xdotool getwindowname "$prompt_id")
# The prompt wears the program's small icon, as every window of the program does.
xprop -id "$prompt_id" _NET_WM_ICON | grep -q "Icon (16 x 16)" ||
  fail "the certificate prompt's window does not wear the program's small icon: $(xprop -id "$prompt_id" _NET_WM_ICON | head -1)"
shot 2-certificate-prompt
"$closer" "$prompt" "$bound" || fail "could not close the certificate prompt"
until_true "the refused-certificate text" status_shown "Unable to Connect to Sender"
dismiss_error 39 2-certificate-refused

# A wrong password: the sender refuses it.
before=$(sign_ins)
connect_to "$address" 3
sign_in "$before" 3-wrong-password tester wrong
until_true "the failed sign-in text" status_shown "Authentication Failed"
dismiss_error 2 3-authentication-failed

before=$(sign_ins)
connect_to "$address" 4
until_true "the progress text" status_shown "Connecting to $address"
shot 4-connecting
# The sender asks for a sign-in: the person types it into the box the program shows.
sign_in "$before" 4-sign-in tester secret
until_true "the sign-in" logged "[Connect Task] Authenticated to sender Finished"
until_true "the display window" display_window
shot 4-display-window
# The launcher's connected look; the person brings the minimised main window back to see it.
until_true "the connected text" status_shown "Connected "
until_true "the Disconnect button" logged 'ZqMainUI::connected - the launcher'"'"'s button reads "Disconnect"'
until_true "the main window minimised" main_minimised
xdotool windowactivate "$main" >/dev/null 2>&1
until_true "the main window back" main_viewable
shot 4-launcher-connected
stop_program confirm

echo "passed; pictures in $artefacts"
