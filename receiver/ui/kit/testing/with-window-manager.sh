#!/usr/bin/env bash
# Runs a command on the X display in DISPLAY with the openbox window manager managing it, so that
# top-level windows get real frames and decorations. The window manager is started first and the
# command only once openbox reports that it is up; openbox is stopped afterwards. The exit status
# is the command's; 125 when openbox is missing or does not come up within 20 s.
set -uo pipefail

if ! command -v openbox >/dev/null 2>&1; then
  echo "with-window-manager: openbox is not installed (scripts/setup.sh installs it)" >&2
  exit 125
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/telvane-wm.XXXXXX")
wm=
cleanup() {
  if [ -n "$wm" ]; then
    kill "$wm" 2>/dev/null
    wait "$wm" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT

# A private configuration home keeps the user's openbox settings out of the pictures.
XDG_CONFIG_HOME="$dir" openbox --sm-disable --startup "touch $dir/ready" >"$dir/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 1 200); do
  [ -e "$dir/ready" ] && break
  if ! kill -0 "$wm" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if [ ! -e "$dir/ready" ]; then
  echo "with-window-manager: openbox did not come up:" >&2
  cat "$dir/openbox.log" >&2
  exit 125
fi

"$@"
