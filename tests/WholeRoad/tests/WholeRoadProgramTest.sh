#!/usr/bin/env bash
# The whole road, one row of the table below per run: the real telvane program on an X display
# with a window manager connects to the whole-road sender host, whose libKinetra services send
# what the host captures from a second X display where a real X client (xterm) prints a known text
# and scrolls; the receiver is set to use the row's video generation and codec and its transport,
# and is driven into the connection its way: the launcher (a person's keys, replayed with
# xdotool) or the automation interface (a controller in Python). Then a picture of telvane's
# display window is compared with a picture of the sender's X display: equal for the lossless
# codecs, at least the row's PSNR for the others. Both pictures go to artefacts/whole-road.
# A row that restarts the sender then kills the sender host (-9), lets the sender's desktop change
# while it is away and starts it again on the same ports with the same certificate: telvane finds
# the new sender by itself, reconnects with the cookie the first one gave it, and its window shows
# the changed desktop, which only frames of the new sender can bring.
# A row with session commands also chooses Connection's "Send Ctrl-Alt-Del" by its letter and by a
# click, sees Control, Alt and Delete held together reach the sender's xterm and the display
# window in front again, then stops the sender host (SIGSTOP): its pulses stop, and within the
# warning time the display window's picture, read from the X server, takes the warning colour;
# continued (SIGCONT), the tint goes.
#
# Usage: WholeRoadProgramTest.sh <row> <automation slice>
# Runs on the display in DISPLAY (run-with-xvfb.sh, then with-window-manager.sh); the sender's
# display is an Xvfb of its own.
. "$TELVANE_PROGRAM_KIT/Kit.sh"
row=$1
slice=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The sender's desktop: small, so that each picture and its comparison take a moment.
width=480
height=320

# row                    generation     codec    transport way         least PSNR    sender     session
#                                                                      (dB; "equal": restarted  commands
#                                                                      lossless)
table="
displaystream-raw        DisplayStream  RAW      ssl       launcher    equal         restarted  yes
displaystream-reruz      DisplayStream  Tavix2   vessassl  automation  30            kept       no
displaystream-zadore     DisplayStream  Tavix3   ssl       automation  30            kept       no
displaystream-jpegls     DisplayStream  JPEGLS1  vessassl  launcher    equal         kept       no
mediastream-h264         MediaStream    H264     ssl       launcher    30            kept       no
mediastream-h264-vessa   MediaStream    H264     vessassl  automation  30            restarted  no
videostream-raw          VideoStream    RAW      ssl       launcher    equal         kept       no
"
read -r _ generation codec transport way least sender commands < <(awk -v row="$row" '$1 == row' <<<"$table")
[ -n "${generation:-}" ] || { echo "FAIL: no row $row in the table"; exit 1; }

require_tools xdotool xwininfo xclip ffmpeg xterm Xvfb openssl python3
kit_start "whole-road-$row" whole-road
bound=90
fail_context=$row
driver=
on_failure() {
  # The whole logs of both programs are kept beside the pictures.
  cat "$scratch"/host-*.err >"$artefacts/$row-host.log" 2>/dev/null && tail -30 "$artefacts/$row-host.log" >&2
  [ -f "$scratch/host-restarted.out" ] && grep '^call' "$scratch/host-restarted.out" | tr '\n' ' ' >&2
  [ -f "$scratch/driver.out" ] && cat "$scratch/driver.out" >&2
  # Where the pointers are and what the sender's xterm selected tell a drag that went astray on
  # its way (the sender's pointer short of the end, or at the start) from one that never came.
  if [ -n "${drag_steps:-}" ]; then
    echo "the drag: $drag_steps" >&2
    echo "the sender's pointer: $(DISPLAY=$sender_display xdotool getmouselocation 2>&1)" >&2
    echo "telvane's pointer: $(xdotool getmouselocation 2>&1) (display window at $(window_geometry "$window" &&
      echo "$window_x,$window_y ${window_w}x$window_h"))" >&2
    echo "the sender's primary selection: '$(xclip -o -selection primary -display "$sender_display" 2>&1)'" >&2
    grep -h '^senderHost: pointer' "$scratch"/host-*.err 2>/dev/null | tail -20 >&2
  fi
}

# The sender's X display, with xterm printing a known text and scrolling it.
mkfifo "$scratch/sender-display"
Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp -noreset 3>"$scratch/sender-display" \
  2>"$scratch/sender-xvfb.log" &
track $!
read -r -t 30 number <"$scratch/sender-display" || fail "the sender's Xvfb did not start: $(cat "$scratch/sender-xvfb.log")"
sender_display=":$number"
mkfifo "$scratch/xterm.in"
# What is typed into the xterm (the terminal echoes it) is also kept in typed.txt, line by line.
DISPLAY=$sender_display xterm -T whole-road -geometry 60x16+0+0 -bg white -fg black +sb -e bash -c \
  'for i in $(seq 1 40); do echo "whole road line $i: the quick brown fox"; done; cat "$0" & exec cat >"$1"' \
  "$scratch/xterm.in" "$scratch/typed.txt" &
track $!
hold_input xterm "$scratch/xterm.in"

make_sender_pki "$scratch" || fail "no test CA and sender certificate"
host_args=(--x-display "$sender_display" --generations "$generation" --log-level ${WHOLE_ROAD_HOST_LOG_LEVEL:-4}
           --ca "$scratch/ca.pem" --cert "$scratch/sender.pem" --key "$scratch/sender.key")
[ "$transport" = vessassl ] && host_args+=(--accelerated)
# start_host <instance> [more options]: the sender host, its lines in host-<instance>.out; the
# instance is its sender id, which tells receivers a restarted sender from the one before. A
# session of its own: the host is stopped (SIGSTOP) for the warning, and a stopped member of the
# script's process group is hung up (SIGHUP) by the kernel once that group is left orphaned.
start_host() {
  local instance=$1
  shift
  start_sender "host-$instance" setsid "$sender_host" "${host_args[@]}" --sender-id "whole-road-$instance" "$@"
}
start_host first
port=$(sender_port host-first main)
tcp_port=$(sender_port host-first tcp)
address="127.0.0.1:$port"
# The xterm has printed its text once its last line is on the sender's display.
until_true "the xterm's text" bash -c "DISPLAY=$sender_display xdotool search --onlyvisible --name ^whole-road\$ >/dev/null 2>&1"

# The connection warning's time, ms.
warning=2000
settings=(Telvane.Log.Level=DEBUG "Telvane.Network.CertificateVerification.CA.Path=$scratch/ca.pem"
          "Telvane.Network.Timeout.Warning=$warning"
          "Telvane.Video.Protocol.VideoStream.Enabled=$([ "$generation" = VideoStream ] && echo 1 || echo 0)"
          "Telvane.ImageCodec.IsH264Enabled=$([ "$generation" = MediaStream ] && echo 1 || echo 0)"
          "Telvane.Legacy.Video.DisplayStream.PreferredCodecOrder=$codec"
          "Telvane.Network.TavixSwiftlane.Enabled=$([ "$transport" = vessassl ] && echo 1 || echo 0)")

case "$way" in
launcher)
  start_program "${settings[@]}"
  wait_ready
  find_main --sync --onlyvisible
  activate "$main"
  before=$(sign_ins)
  connect_to "$address" "$row-launcher"
  sign_in "$before" "$row-sign-in" tester secret
  ;;
automation)
  mkfifo "$scratch/driver.in"
  /usr/bin/python3 "$here/automation_way.py" "$telvane" "$slice" 127.0.0.1 "$port" "${settings[@]}" \
    <"$scratch/driver.in" >"$scratch/driver.out" 2>&1 &
  driver=$!
  track "$driver"
  hold_input driver "$scratch/driver.in"
  until_true "the controller's connect" grep -q -E '^(connected|FAIL)' "$scratch/driver.out"
  grep -q '^connected' "$scratch/driver.out" || fail "the controller: $(cat "$scratch/driver.out")"
  ;;
*)
  fail "unknown way $way"
  ;;
esac
until_true "the sign-in" logged "[Connect Task] Authenticated to sender Finished"

# grab <display+offset> <WIDTHxHEIGHT> <file>: one raw RGB picture of an X display's area.
grab() {
  ffmpeg -loglevel error -f x11grab -draw_mouse 0 -video_size "$2" -i "$1" -frames:v 1 -f rawvideo -pix_fmt rgb24 \
    -y "$3"
}
# keep <raw file> <WIDTHxHEIGHT> <artefact name>: the picture as a PNG artefact.
keep() {
  ffmpeg -loglevel error -f rawvideo -pix_fmt rgb24 -video_size "$2" -i "$1" -y "$artefacts/$row-$3.png" ||
    fail "could not keep the picture $3"
}

# A picture of the sender's X display once it is still (two pictures alike, unlike the one
# before): grab_sender <name> [previous picture].
grab_sender() {
  local picture="$scratch/$1-sender.rgb" previous=${2:-} deadline=$((SECONDS + bound))
  grab "$sender_display" "${width}x${height}" "$scratch/still.rgb" || fail "no picture of the sender's display"
  while :; do
    grab "$sender_display" "${width}x${height}" "$picture" || fail "no picture of the sender's display"
    if cmp -s "$picture" "$scratch/still.rgb" && { [ -z "$previous" ] || ! cmp -s "$picture" "$previous"; }; then
      keep "$picture" "${width}x${height}" "$1-sender"
      return 0
    fi
    [ "$SECONDS" -lt "$deadline" ] || fail "the sender's display never settled"
    cp "$picture" "$scratch/still.rgb"
  done
}

# The display window (its title carries the host and the frame rate) shows the sender's picture:
# taken again until it does, for frames arrive after the window and after each change.
# shows_desktop <name>
shows_desktop() {
  local window_picture="$scratch/$1-window.rgb"
  local x y w h verdict= deadline=$((SECONDS + bound))
  until_true "the display window" display_window
  while :; do
    w= h=
    if window_geometry "$window"; then
      x=$window_x y=$window_y w=$window_w h=$window_h
    fi
    # A window of the desktop's size whose picture is the desktop's byte for byte needs no more.
    if [ -n "$w" ] && grab "${DISPLAY}+${x},${y}" "${w}x${h}" "$window_picture" &&
      if [ "${w}x${h}" = "${width}x${height}" ] && cmp -s "$window_picture" "$scratch/$1-sender.rgb"; then
        verdict="equal pictures of ${w}x${h}"
      else
        verdict=$(/usr/bin/python3 "$here/../testing/picture-compare.py" "$window_picture" "${w}x${h}" \
          "$scratch/$1-sender.rgb" "${width}x${height}" "$least")
      fi; then
      echo "$row $1: $verdict (after $((SECONDS - started)) s)"
      keep "$window_picture" "${w}x${h}" "$1-window"
      return 0
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      [ -n "$w" ] && keep "$window_picture" "${w}x${h}" "$1-window"
      fail "the window never showed the sender's $1 desktop: $verdict"
    fi
    sleep 0.2
  done
}

started=$SECONDS
grab_sender first
shows_desktop first
# The xterm scrolls by twenty lines: the window follows.
for i in $(seq 41 60); do echo "whole road line $i: scrolled in" >&"${held_input[xterm]}"; done
grab_sender scrolled "$scratch/first-sender.rgb"
shows_desktop scrolled
# A person's keys: typed into telvane's display window, they reach the sender's xterm (the
# sender's terminal keeps the line) and come back as its picture in telvane's window. Then the
# pointer and the clipboard.
if [ "$way" = launcher ]; then
  typed="typed through telvane $row"
  display_window || fail "no display window"
  activate "$window"
  xdotool type --delay 60 -- "$typed"
  xdotool key Return
  until_true "the typed line in the sender's xterm" grep -q -x -F -- "$typed" "$scratch/typed.txt"
  grab_sender typed "$scratch/scrolled-sender.rgb"
  shows_desktop typed
  # A person's pointer: a drag across the typed line in telvane's window selects that line in the
  # sender's xterm, which then holds it as the sender display's primary selection. The line is the
  # xterm's last but one of sixteen; the window shows the desktop at its own size.
  term=$(DISPLAY=$sender_display xdotool search --onlyvisible --name '^whole-road$' | head -1)
  term_info=$(DISPLAY=$sender_display xwininfo -id "$term")
  term_width=$(sed -n 's/.*Width: *//p' <<<"$term_info")
  term_height=$(sed -n 's/.*Height: *//p' <<<"$term_info")
  line_y=$((term_height * 29 / 32))
  drag_steps="press at 2,$line_y, moves to $((term_width / 2)),$line_y and $((term_width - 4)),$line_y, release"
  # Each step waits for the sender's pointer to get where it put telvane's, so that a loaded
  # machine does not merge the moves, and a step the sender never got is named. The window shows
  # the desktop at its own size: its positions are the sender's.
  sender_pointer_at() {
    local location
    location=$(DISPLAY=$sender_display xdotool getmouselocation --shell 2>/dev/null) || return 1
    [ "$(sed -n 's/^X=//p' <<<"$location")" = "$1" ] && [ "$(sed -n 's/^Y=//p' <<<"$location")" = "$2" ]
  }
  drag_to() {
    xdotool mousemove --sync --window "$window" "$1" "$line_y"
    until_true "the sender's pointer at $1,$line_y in the drag" sender_pointer_at "$1" "$line_y"
  }
  # The first move into the window may go as the synchronisation to where the sender reported
  # its cursor before telvane moved it, so the pointer comes to the start by way of a point beside it.
  xdotool mousemove --sync --window "$window" 6 "$line_y"
  drag_to 2
  xdotool mousedown 1
  drag_to $((term_width / 2))
  drag_to $((term_width - 4))
  xdotool mouseup 1
  selected() { [ "$(xclip -o -selection primary -display "$sender_display" 2>/dev/null)" = "$typed" ]; }
  until_true "the dragged selection on the sender's display" selected
  echo "$row: typed and selected through telvane on the sender's desktop"
  # The cursor road: telvane's window shows the cursor the sender's X server shows where the
  # sender's pointer is, the terminal's over the xterm and the root window's beside it.
  cursor_of() { /usr/bin/python3 "$here/../testing/cursor-image.py" "$1"; }
  same_cursor() {
    sender_cursor=$(cursor_of "$sender_display") && [ "$sender_cursor" = "$(cursor_of "$DISPLAY")" ]
  }
  until_true "the cursor of the sender's xterm in telvane's display window" same_cursor
  over_xterm=$sender_cursor
  xdotool mousemove --sync --window "$window" $((width - 8)) 8
  until_true "the sender's pointer beside the xterm" sender_pointer_at $((width - 8)) 8
  until_true "the cursor of the sender's root window in telvane's display window" \
    eval 'same_cursor && [ "$sender_cursor" != "$over_xterm" ]'
  echo "$row: telvane's display window showed the sender's cursors ($over_xterm, then $sender_cursor)"
  # The sender's display has no window manager: its keyboard goes to the window under its pointer.
  xdotool mousemove --sync --window "$window" $((term_width - 4)) "$line_y"
  until_true "the sender's pointer back over the xterm" sender_pointer_at $((term_width - 4)) "$line_y"
  # The clipboard both ways, through the real X clipboards of both displays.
  mine="copied beside telvane $row"
  printf '%s' "$mine" | xclip -selection clipboard -i
  sender_pastes() { [ "$(xclip -o -selection clipboard -display "$sender_display" 2>/dev/null)" = "$mine" ]; }
  until_true "telvane's copy in the sender's clipboard" sender_pastes
  theirs="copied on the sender $row"
  printf '%s' "$theirs" | xclip -selection clipboard -i -display "$sender_display"
  receiver_pastes() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$theirs" ]; }
  until_true "the sender's copy in telvane's clipboard" receiver_pastes
  # Copies of many lines and of some megabytes, past what one X request carries, so that both
  # displays' clients hand them over in pieces (INCR): each arrives byte for byte, its line ends
  # those of the display it came from (the wire between carries CR LF).
  lines_of() { yes "$1" | head -c $((3 * 1024 * 1024 + 17)); }
  lines_of "copied beside telvane, one of many lines" >"$scratch/mine-large.txt"
  xclip -selection clipboard -i <"$scratch/mine-large.txt"
  sender_pastes_large() {
    xclip -o -selection clipboard -display "$sender_display" >"$scratch/sender-pasted.txt" 2>/dev/null &&
      cmp -s "$scratch/sender-pasted.txt" "$scratch/mine-large.txt"
  }
  until_true "telvane's large copy of many lines in the sender's clipboard" sender_pastes_large
  lines_of "copied on the sender, one of many lines" >"$scratch/theirs-large.txt"
  xclip -selection clipboard -i -display "$sender_display" <"$scratch/theirs-large.txt"
  receiver_pastes_large() {
    xclip -o -selection clipboard >"$scratch/receiver-pasted.txt" 2>/dev/null &&
      cmp -s "$scratch/receiver-pasted.txt" "$scratch/theirs-large.txt"
  }
  until_true "the sender's large copy of many lines in telvane's clipboard" receiver_pastes_large
  echo "$row: the clipboard crossed both ways, with copies of $(wc -c <"$scratch/mine-large.txt") bytes"
fi
if [ "$commands" = yes ]; then
  display_window || fail "no display window"
  # The xterm's terminal keeps a line once Return follows; cat -v shows Delete with Control and
  # Alt held as its escape sequence with modifier 7.
  sequences_typed() { cat -v "$scratch/typed.txt" | grep -o -F '^[[3;7~' | wc -l; }
  display_in_front() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]; }
  # ctrl_alt_del_typed <times>: the display window is in front again, and Return typed there ends
  # the xterm's line with the sequence in it for the times-th time.
  ctrl_alt_del_typed() {
    until_true "the display window in front after Ctrl-Alt-Del" display_in_front
    xdotool key Return
    until_true "Ctrl-Alt-Del in the sender's xterm ($1)" at_least sequences_typed "$1"
  }
  by_letter c Connection
  xdotool key s
  ctrl_alt_del_typed 1
  by_click Connection
  click_item Connection 2 3 1
  ctrl_alt_del_typed 2
  echo "$row: Ctrl-Alt-Del from the menu by letter and by click reached the sender's xterm"

  # tint_share: the percentage of the display window's pixels in the warning colour's hue (the
  # default colour, red at half opacity, over the xterm's white and black).
  tint_share() {
    window_geometry "$window" || fail "the display window is gone"
    grab "${DISPLAY}+${window_x},${window_y}" "${window_w}x${window_h}" "$scratch/tint.rgb" ||
      fail "no picture of the display window"
    /usr/bin/python3 -c '
import sys
data = open(sys.argv[1], "rb").read()
tinted = sum(1 for i in range(0, len(data) - 2, 3) if data[i] - data[i + 1] >= 50 and data[i] - data[i + 2] >= 50)
print(tinted * 100 // max(1, len(data) // 3))' "$scratch/tint.rgb"
  }
  tinted() { [ "$(tint_share)" -ge 80 ]; }
  untinted() { [ "$(tint_share)" -le 5 ]; }
  untinted || fail "the display window is tinted while the sender runs ($(tint_share)%)"
  kill -STOP "${sender_pid[host-first]}"
  stopped=$(now_ms)
  until_true "the warning tint" tinted
  tint_after=$(($(now_ms) - stopped))
  keep "$scratch/tint.rgb" "$(window_size "$window")" warning-tint
  kill -CONT "${sender_pid[host-first]}"
  continued=$(now_ms)
  until_true "the tint to go" untinted
  echo "$row: the warning tint came $tint_after ms after the sender stopped (warning time $warning ms)" \
    "and went $(($(now_ms) - continued)) ms after it went on"
  # The status monitor looks once a second and the picture follows with the next paint; each look
  # here takes a picture and counts its pixels.
  [ "$tint_after" -le $((warning + 5000)) ] || fail "the warning tint came $tint_after ms after the sender stopped"
fi
case "$generation" in
DisplayStream) client="Display Stream Client" ;;
MediaStream) client="MediaStreamClient" ;;
VideoStream) client="VideoStreamClient" ;;
esac
grep -q -F "Using internal protocol: $client" "$log" ||
  fail "the receiver did not use $generation: $(grep -F 'Using internal protocol' "$log" | tail -1)"

if [ "$sender" = restarted ]; then
  grep -q -F "ReceiverImpl::setReconnectCookie" "$log" || fail "the sender gave the receiver no reconnect cookie"
  killed=$SECONDS
  stop_sender host-first KILL
  # What the new sender's frames alone can show: the desktop as it is after the sender went.
  for i in $(seq 61 70); do echo "whole road line $i: while the sender was away" >&"${held_input[xterm]}"; done
  reconnects=$(grep -c -F "UIDirector::slotReconnected" "$log")
  start_host restarted --ports "$tcp_port" "$port"
  echo "$row: the sender host ran again $((SECONDS - killed)) s after it was killed"
  until_true "the reconnect" bash -c "[ \$(grep -c -F 'UIDirector::slotReconnected' '$log') -gt $reconnects ]"
  echo "$row: reconnected $((SECONDS - killed)) s after the sender host was killed"
  grep -q -F "Sender has restarted. Executing reconnect" "$log" || fail "the reconnect was not the restarted sender's"
  grep -q '^call AuthenticateUsingReconnectInfo' "$scratch/host-restarted.out" ||
    fail "the reconnect did not sign in with the cookie: $(grep '^call' "$scratch/host-restarted.out" | tr '\n' ' ')"
  started=$SECONDS
  grab_sender restarted "$scratch/scrolled-sender.rgb"
  shows_desktop restarted
fi

# The program ends in order: the controller disconnects and stops it, or the person closes the
# main window and confirms the disconnect.
case "$way" in
launcher)
  close_program confirm
  status=0
  ;;
automation)
  release_input driver
  deadline=$((SECONDS + bound))
  while kill -0 "$driver" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
  kill -0 "$driver" 2>/dev/null && fail "the controller did not end after its input closed"
  wait "$driver"
  status=$?
  driver=
  ;;
esac
[ "$status" = 0 ] || fail "the program ended with status $status"
echo "passed; pictures in $artefacts"
