#!/usr/bin/env bash
# The telvane program on an X display with a window manager: it starts with the UI director and its
# control panel in the framed main window, the director's set-up appears in the log, a picture of
# the main window is written to the artefacts folder, and closing the window ends the program with
# status 0.
. "$TELVANE_PROGRAM_KIT/Kit.sh"
require_tools xdotool xwininfo ffmpeg
kit_start director
bound=90

start_program Telvane.Log.Level=DEBUG
until_true "the main window" logged "The main window is shown"
for line in "UIDirector::initUI" "UIDirector::initSessions - Number of sessions: 1"; do
  logged "$line" || fail "no \"$line\" in the log"
done

# The window as the window manager placed it; the picture is taken once it is mapped and painted.
find_main --onlyvisible
main_mapped() { main_viewable && window_geometry "$main"; }
until_true "the main window mapped" main_mapped
[ "$window_w" -ge 200 ] && [ "$window_h" -ge 200 ] || fail "main window of ${window_w}x${window_h}"
# A paint is asked for when the window maps; the log line of the loop's readiness comes after it.
wait_ready
picture="$artefacts/director-main-window.png"
rm -f "$picture"
window_picture "$main" "$picture" || fail "no picture of the main window"
# The control panel paints more than one shade: the picture is not an empty window.
levels=$(ffmpeg -loglevel error -i "$picture" -vf signalstats,metadata=print:file=- -f null - |
  sed -n 's/.*lavfi.signalstats.\(YMIN\|YMAX\)=//p' | sort -un | wc -l)
[ "$levels" -ge 2 ] || fail "the main window's picture is one flat colour"

close_program
logged "The main window was closed; stopping" || fail "no ordered shutdown in the log"
echo "passed; picture in $picture"
