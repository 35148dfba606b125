#!/usr/bin/env bash
# The telvane program on an X display with a window manager (run-with-xvfb.sh, then
# with-window-manager.sh): it starts with the UI director and its control panel in the framed main
# window, the director's set-up appears in the log, a picture of the main window is written to the
# artefacts folder, and closing the window ends the program with status 0.
# Usage: DirectorProgramTest.sh <telvane> <windowCloser> <artefacts folder>
set -uo pipefail
telvane=$1
closer=$2
artefacts=$3
bound=90

scratch=$(mktemp -d "${TMPDIR:-/tmp}/telvane-director.XXXXXX")
pid=
cleanup() {
  [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $1" >&2
  exit 1
}

. "$(dirname "${BASH_SOURCE[0]}")/ProgramHome.sh"

wait_for_log() {
  local deadline=$((SECONDS + bound))
  until grep -q -F -- "$1" "$log" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || return 1
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

title=$("$telvane" -version 2>&1 | sed -n '1s/ - .*//p')
"$telvane" Telvane.Log.Level=DEBUG 2>"$scratch/stderr" &
pid=$!
wait_for_log "The main window is shown" || fail "the main window never showed: $(tail -5 "$scratch/stderr")"
for line in "UIDirector::initUI" "UIDirector::initSessions - Number of sessions: 1"; do
  grep -q -F "$line" "$log" || fail "no \"$line\" in the log"
done

# The window as the window manager placed it; the picture is taken once it is mapped and painted.
geometry=
deadline=$((SECONDS + bound))
while [ -z "$geometry" ] && [ "$SECONDS" -lt "$deadline" ]; do
  info=$(xwininfo -name "$title" 2>/dev/null)
  if [[ "$info" == *"Map State: IsViewable"* ]]; then
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
    geometry="$w $h $x $y"
  else
    sleep 0.1
  fi
done
[ -n "$geometry" ] || fail "no mapped window titled \"$title\""
read -r w h x y <<<"$geometry"
[ "$w" -ge 200 ] && [ "$h" -ge 200 ] || fail "main window of ${w}x${h}"
# A paint is asked for when the window maps; the log line of the loop's readiness comes after it.
wait_for_log "ReceiverApplication::run - ready" || fail "the program never got ready"
picture="$artefacts/director-main-window.png"
rm -f "$picture"
ffmpeg -loglevel error -f x11grab -video_size "${w}x${h}" -i "${DISPLAY}+${x},${y}" -frames:v 1 -y "$picture" ||
  fail "no picture of the main window"
# The control panel paints more than one shade: the picture is not an empty window.
levels=$(ffmpeg -loglevel error -i "$picture" -vf signalstats,metadata=print:file=- -f null - |
  sed -n 's/.*lavfi.signalstats.\(YMIN\|YMAX\)=//p' | sort -un | wc -l)
[ "$levels" -ge 2 ] || fail "the main window's picture is one flat colour"

"$closer" "$title" "$bound" || fail "could not close the window"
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
echo "passed; picture in $picture"
