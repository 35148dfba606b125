#!/usr/bin/env bash
# Starts a built telvane program: launch.sh <telvane> [arguments for telvane]. Says on standard
# error which program starts, on which display, where it logs and how to end it, since the
# program itself writes nothing to the terminal while it runs; gives it a virtual display when
# there is no desktop session. scripts/run.sh builds the program and ends here.
set -euo pipefail
if [ $# -lt 1 ] || [ ! -x "$1" ]; then
  echo "usage: launch.sh <telvane program> [arguments]" >&2
  exit 2
fi
exe=$1
shift
# Where the program logs: the last Telvane.Log.Filename on the command line, else the default in
# the user's state folder (a file the program refuses is replaced by the default and said so there).
state=${XDG_STATE_HOME:-}
[ "${state#/}" != "$state" ] || state="$HOME/.local/state"
log="$state/Tavix/telvane/tl.log"
quiet=
for argument in "$@"; do
  case "$argument" in
    Telvane.Log.Filename=* | -Telvane.Log.Filename=*) log=${argument#*=} ;;
    -v | -ver | -version | --version | -h | -help | "-?" | --help) quiet=1 ;;
  esac
done
# Said on standard error before the program takes over: its window may open where nobody looks,
# and the program writes nothing to the terminal while it runs.
where_log="launch.sh: its log is $log; close its window or press Ctrl+C to end it; 'bash scripts/run.sh -help' lists its options"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  # No desktop session: give the program a virtual one, whose number is only known inside.
  exec xvfb-run -a bash -c '
    exe=$1 quiet=$2 where_log=$3
    shift 3
    if [ -z "$quiet" ]; then
      echo "launch.sh: starting $exe on the virtual display $DISPLAY (there is no desktop session here, so no screen shows it)" >&2
      echo "$where_log" >&2
    fi
    exec "$exe" "$@"' launch.sh "$exe" "$quiet" "$where_log" "$@"
fi
if [ -z "$quiet" ]; then
  if [ -n "${QT_QPA_PLATFORM:-}" ]; then
    echo "launch.sh: starting $exe on the Qt platform $QT_QPA_PLATFORM${DISPLAY:+ (display $DISPLAY)}" >&2
  elif [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "launch.sh: starting $exe on the Wayland display $WAYLAND_DISPLAY" >&2
  else
    echo "launch.sh: starting $exe on the display $DISPLAY" >&2
  fi
  echo "$where_log" >&2
fi
exec "$exe" "$@"
