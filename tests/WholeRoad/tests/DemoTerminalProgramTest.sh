#!/usr/bin/env bash
# The demo as a person starts it from a terminal where there is no desktop session (a shell over
# ssh, say): scripts/demo.sh on a terminal of its own, in front, without DISPLAY. It starts telvane
# on a virtual display and writes a picture of that screen once telvane shows the sender's frames;
# no process it starts is stopped by the terminal, and a Ctrl+C typed there ends everything within
# the demo's own wait for one process (demo_in_terminal.py says what is checked).
# Usage: DemoTerminalProgramTest.sh <demo.sh>
. "$TELVANE_PROGRAM_KIT/Kit.sh"
demo=$1
require_tools xdotool Xvfb xterm openssl ffmpeg python3
kit_start demo-terminal demo-terminal
# The demo's own logs (telvane's, the sender host's, the X servers') go with a failure's artefacts.
on_failure() { cp -r "$scratch/demo" "$artefacts/demo-folder" 2>/dev/null || true; }
/usr/bin/python3 "$(dirname "$0")/demo_in_terminal.py" "$demo" "$telvane" "$sender_host" "$scratch/demo" \
  "$artefacts/terminal.txt" 300 || fail "the demo in a terminal (its terminal's text: $artefacts/terminal.txt)"
