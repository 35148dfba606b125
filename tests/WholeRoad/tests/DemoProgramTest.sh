#!/usr/bin/env bash
# The demo as a person starts it (scripts/demo.sh, where `scripts/run.sh --demo` ends): it starts
# the sender host on a virtual desktop with an xterm and telvane connected to it. The test waits
# until the host has signed telvane in and telvane's display window shows the host's frames, then
# presses Ctrl+C as a terminal does (SIGINT to the demo's process group) and sees the demo end
# everything it started: every process below it at that moment is gone, and its files are kept.
# Before that, what a person meets in the demo: the build of run.sh --demo (the build target given)
# makes every picture telvane reads from its resource folder; telvane logs no error about its
# header picture and the launcher shows its header band; a line selected with a drag in the
# sender's xterm, in telvane's window, pastes here, and a text copied here pastes into the
# xterm with the middle button (it is a command, which the xterm's shell runs).
# Usage: DemoProgramTest.sh <demo.sh> <build folder> <the demo's build target>
# Runs on the display in DISPLAY (run-with-xvfb.sh, then with-window-manager.sh).
. "$TELVANE_PROGRAM_KIT/Kit.sh"
demo=$1
build=$2
demo_target=$3
require_tools xdotool xwininfo xterm Xvfb openssl xclip ffmpeg python3 ninja
kit_start demo-test demo
bound=90
below=()
# The demo starts each process in a group of its own: a test that fails early ends them too. Its
# process is not the program's: the kit's own end leaves it to this.
demo_pid=
end_demo() {
  [ -z "$demo_pid" ] || mapfile -t -O "${#below[@]}" below < <(descendants "$demo_pid")
  [ -z "$demo_pid" ] || kill -KILL -- "-$demo_pid" 2>/dev/null
  for process in "${below[@]}"; do kill -KILL "$process" 2>/dev/null; done
}
on_exit end_demo
folder="$scratch/demo"
on_failure() {
  local file
  for file in "$scratch/demo.err" "$folder/host.log" "$folder/state/Tavix/telvane/tl.log"; do
    [ -f "$file" ] && cp "$file" "$artefacts/" && { echo "--- $file:"; tail -30 "$file"; } >&2
  done
}

# descendants <pid>: every process below it, one a line.
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1"); do
    echo "$child"
    descendants "$child"
  done
}

# The demo builds only its target: each file the build draws into the program's resource folder
# (the program's folder followed by "/../Resources/") must be made on the way to it.
demo_commands=$(ninja -C "$build" -t commands "$demo_target") || fail "no build target $demo_target in $build"
resources=0
for file in "$build"/Resources/*; do
  [ -f "$file" ] || continue
  resources=$((resources + 1))
  made=$(ninja -C "$build" -t commands "Resources/${file##*/}" | tail -1)
  grep -q -x -F -- "$made" <<<"$demo_commands" ||
    fail "the demo's build ($demo_target) does not make ${file##*/}, which telvane reads from its resource folder"
done
[ "$resources" -gt 0 ] || fail "the build made no resource folder beside the program's folder ($build/Resources)"

# A process group of its own, as a terminal gives the command it runs in front.
set -m
bash "$demo" "$telvane" "$sender_host" "$folder" Telvane.Log.Level=DEBUG 2>"$scratch/demo.err" &
demo_pid=$!
set +m
until_true "the demo to say what it started" grep -q "to end the demo" "$scratch/demo.err"
for what in "the sender's desktop: the virtual display" "the sender host: process" "telvane: process"; do
  grep -q -F "demo: $what" "$scratch/demo.err" || fail "the demo did not say \"$what\""
done
# The kit finds telvane's untitled main window by its process, which the demo names.
pid=$(sed -n 's/^demo: telvane: process \([0-9][0-9]*\) .*/\1/p' "$scratch/demo.err" | head -1)
[ -n "$pid" ] || fail "the demo did not name telvane's process: $(grep -F 'telvane: process' "$scratch/demo.err")"
demo_log="$folder/state/Tavix/telvane/tl.log"
log=$demo_log
until_true "the sign-in at the sender host" grep -q '^call AuthenticateUserDomainPassword' "$folder/host.out"
until_true "telvane to connect" grep -q -F "[Connect Task] Authenticated to sender Finished" "$demo_log"
until_true "the display window with the host's frames" display_window
# The window may show before the video extension logs the protocol it took.
until_true "telvane to take a video protocol" grep -q -F "Using internal protocol" "$demo_log"
grep -q -F "Using internal protocol: Display Stream Client" "$demo_log" ||
  fail "telvane did not take the host's video: $(grep -F 'Using internal protocol' "$demo_log" | tail -1)"

grep -F " ERROR " "$demo_log" | grep -F "header picture" &&
  fail "telvane logged an error about its header picture"

# The launcher's header band: the main window, minimised by the connect, brought back. Its band
# starts with the launcher's accent, a strip 6 pixels wide at its left edge.
find_main
bring_main
# accent_pixels <picture>: how many pixels of the picture have the accent's colour.
accent_pixels() {
  ffmpeg -loglevel error -i "$1" -f rawvideo -pix_fmt rgb24 - | python3 -c '
import sys
data = sys.stdin.buffer.read()
print(sum(1 for i in range(0, len(data) - 2, 3)
          if abs(data[i]) < 16 and abs(data[i + 1] - 0x7D) < 16 and abs(data[i + 2] - 0xBA) < 16))'
}
band_shown() { window_picture "$main" "$artefacts/launcher.png" && [ "$(accent_pixels "$artefacts/launcher.png")" -ge 240 ]; }
until_true "the launcher's header band" band_shown

# The clipboard as a person uses it in the demo. In the display window (the sender's desktop at
# its top left, the xterm at 20,20 there), a drag along the xterm's first line selects it.
display_window || fail "no display window"
activate "$window"
window_geometry "$window" || fail "the display window is gone"
left=$window_x
top=$window_y
xdotool mousemove --sync $((left + 23)) $((top + 28)) mousedown 1
for x in 100 200 300 400 500; do
  xdotool mousemove --sync $((left + x)) $((top + 28))
done
xdotool mouseup 1
copied_here() {
  xclip -o -selection clipboard >"$scratch/clipboard" 2>/dev/null
  grep -q -F "This is the sender's desktop" "$scratch/clipboard"
}
deadline=$((SECONDS + bound))
until copied_here; do
  [ "$SECONDS" -lt "$deadline" ] ||
    fail "telvane's clipboard holds \"$(cat "$scratch/clipboard")\", not the xterm's selected line"
  sleep 0.1
done
# A second selection in a row, by the same xterm (which already owns the clipboard): a shorter
# stretch of the same line reaches telvane's clipboard too.
first=$(cat "$scratch/clipboard")
xdotool mousemove --sync $((left + 23)) $((top + 28)) mousedown 1
xdotool mousemove --sync $((left + 60)) $((top + 28))
xdotool mousemove --sync $((left + 90)) $((top + 28))
xdotool mouseup 1
copied_again() {
  local now
  now=$(xclip -o -selection clipboard 2>/dev/null) || return 1
  [ -n "$now" ] && [ "$now" != "$first" ] && [[ "$first" == "$now"* ]]
}
until_true "the xterm's second selection in telvane's clipboard" copied_again
# Copied here, pasted there: the middle button puts the command into the xterm's shell, and Return
# runs it.
pasted="$scratch/pasted-into-the-xterm"
printf 'touch %s' "$pasted" | xclip -selection clipboard -i
# The person pastes once the copy has reached the other side (the sender's display's clipboard).
sender_display=$(sed -n "s/^demo: the sender's desktop: the virtual display \(:[0-9]*\) .*/\1/p" "$scratch/demo.err")
[ -n "$sender_display" ] || fail "the demo did not name the sender's display"
reached_there() {
  [ "$(xclip -o -selection clipboard -display "$sender_display" 2>/dev/null)" = "touch $pasted" ]
}
until_true "the copy in the sender's clipboard" reached_there
xdotool mousemove --sync $((left + 300)) $((top + 300)) click 2
xdotool key Return
pasted_there() { [ -f "$pasted" ]; }
until_true "the copy pasted and run in the sender's xterm" pasted_there
echo "clipboard: a drag in the xterm copies its line here, and so does a second one; a copy here pastes into the xterm"

mapfile -t below < <(descendants "$demo_pid")
[ "${#below[@]}" -ge 4 ] || fail "only ${#below[@]} processes below the demo: $(ps -o pid=,args= -p "${below[*]}")"
# The demo's Ctrl+C ends telvane too: the kit's waits no longer watch it.
pid=
kill -INT -- "-$demo_pid"
deadline=$((SECONDS + bound))
while kill -0 "$demo_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
kill -0 "$demo_pid" 2>/dev/null && fail "the demo did not end after Ctrl+C"
wait "$demo_pid"
status=$?
demo_pid=
[ "$status" = 130 ] || fail "the demo ended with status $status after Ctrl+C"
grep -q "^demo: ended " "$scratch/demo.err" || fail "the demo did not say what it ended"
left=()
for process in "${below[@]}"; do
  # An ended process whose new parent has not reaped it yet (a container's first process may never
  # reap) is a zombie: it has ended, though kill -0 still finds it.
  state=$(ps -o stat= -p "$process" 2>/dev/null)
  [ -n "$state" ] && [ "${state#Z}" = "$state" ] && left+=("$(ps -o pid=,args= -p "$process")")
done
[ "${#left[@]}" = 0 ] || fail "left running after the demo: ${left[*]}"
[ -f "$demo_log" ] && [ -f "$folder/host.log" ] || fail "the demo's logs were not kept in $folder"
sed -n 's/^demo: //p' "$scratch/demo.err"
echo "passed: ${#below[@]} processes started, all ended"
