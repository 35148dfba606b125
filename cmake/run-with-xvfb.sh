#!/usr/bin/env bash
# Runs a command against an X server of its own: a fresh Xvfb that picks a free display number
# itself (-displayfd), so that many tests may start at once without racing for a number. OpenGL
# comes from Mesa's software rasteriser, so no GPU is needed. The screen is 1280x1024x24 unless
# TELVANE_XVFB_SCREEN gives another (WIDTHxHEIGHTxDEPTH). The exit status is the command's; 125
# when the server does not come up.
set -uo pipefail

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "run-with-xvfb: Xvfb is not installed (scripts/setup.sh installs it)" >&2
  exit 125
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/telvane-xvfb.XXXXXX")
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT

mkfifo "$dir/display"
screen=${TELVANE_XVFB_SCREEN:-1280x1024x24}
if ! [[ "$screen" =~ ^[0-9]+x[0-9]+x[0-9]+$ ]]; then
  echo "run-with-xvfb: TELVANE_XVFB_SCREEN must be WIDTHxHEIGHTxDEPTH, not '$screen'" >&2
  exit 125
fi
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!

# The server writes its display number once it accepts clients; the read ends early with
# nothing when the server dies first.
number=
if ! read -r -t 30 number <"$dir/display" || [ -z "$number" ]; then
  echo "run-with-xvfb: Xvfb did not start within 30 s:" >&2
  cat "$dir/xvfb.log" >&2
  exit 125
fi

export DISPLAY=":$number"
export QT_QPA_PLATFORM=xcb
export GALLIUM_DRIVER=llvmpipe
# Mesa loads its driver with dlopen when the first GL context is made and unloads it when the
# display closes. The driver keeps a block from its own data for the life of the process; once the
# driver is unmapped, the leak check at exit finds that block unreferenced (a leak "from an unknown
# module" that no suppression can name). The driver must stay mapped to the end, so that its blocks
# stay reachable and real leaks are still reported: TELVANE_GL_DRIVER_KEEPER names a small library
# that leaves the driver's close undone (tests/GlDriver), preloaded into every process of the
# display. Without it, the driver itself is preloaded, which costs every process started here,
# each tool a test script runs included, the load of Mesa's shader compiler.
# The one library block that outlives every program on an X server is named in a suppression
# file, unless the caller brings a file of its own.
if [[ "${LSAN_OPTIONS:-}" != *suppressions=* ]]; then
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")" && pwd)/x-display-leaks.supp:print_suppressions=0"
fi
keeper=${TELVANE_GL_DRIVER_KEEPER:-}
if [ -n "$keeper" ] && [ -f "$keeper" ]; then
  export LD_PRELOAD="${LD_PRELOAD:+$LD_PRELOAD:}$keeper"
else
  for driver in /usr/lib/*/dri/swrast_dri.so; do
    if [ -f "$driver" ]; then
      export LD_PRELOAD="${LD_PRELOAD:+$LD_PRELOAD:}$driver"
      break
    fi
  done
fi
"$@"
