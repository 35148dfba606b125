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
# Whether telvane only prints its usage or version and ends: its printing switches as it matches
# them (whole words, case-sensitive: "--help" and "--version" are none of them, and the program
# starts after saying it ignores them), or those settings made true on the command line. The word
# after one of Qt's options that take a value is that option's value, as Qt reads it.
is_true() { [ "${1,,}" = 1 ] || [ "${1,,}" = true ]; }
version=
help=
qt_value=
for argument in "$@"; do
  if [ -n "$qt_value" ]; then
    qt_value=
    continue
  fi
  qt_word=$argument
  [ "${qt_word#--}" = "$qt_word" ] || qt_word=${qt_word#-}
  case "$qt_word" in
    -platform | -platformpluginpath | -platformtheme | -plugin | -qwindowgeometry | -qwindowicon | \
    -qwindowtitle | -session | -display | -geometry | -title | -icon | -name | -visual | -style | -stylesheet)
      qt_value=1
      continue
      ;;
  esac
  case "$argument" in
    Telvane.Log.Filename=* | -Telvane.Log.Filename=*) log=${argument#*=} ;;
    -v | -ver | -version) version=1 ;;
    -h | -help | "-?") help=1 ;;
    Telvane.Program.Print.Version=* | -Telvane.Program.Print.Version=*) is_true "${argument#*=}" && version=1 ;;
    Telvane.Program.Print.Help=* | -Telvane.Program.Print.Help=*) is_true "${argument#*=}" && help=1 ;;
  esac
done
if [ -n "$version" ] || [ -n "$help" ]; then
  # It prints on standard error and ends before it opens a window: no display is needed.
  status=0
  "$exe" "$@" || status=$?
  # Version wins over help. The usage names the switches a person starts it with; these are the
  # rest of what its command line takes.
  if [ -z "$version" ] && [ "$status" = 0 ]; then
    cat >&2 <<'MORE'
launch.sh: besides these, telvane takes:
 [file.telvane]                  a connection file: the session's settings, applied as with -config
 [-enableIceAutomation file]     automation mode: the controller's endpoint is written to file
 [Telvane.Name=value ...]        a setting for this run only (Telvane.Log.Level=DEBUG, say)
 [-enablexim]                    no longer used: said in the log and ignored
 [-RegServer | /RegServer] [-UnRegServer | /UnRegServer] [-Embedding | /Embedding]
                                 taken and ignored on this platform
 [Qt's options]                  -platform name, -display name, -geometry WxH+X+Y, -style name,
                                 -stylesheet file, -reverse, -title text, -name name, ...
MORE
  fi
  exit "$status"
fi
# Said on standard error before the program takes over: its window may open where nobody looks,
# and the program writes nothing to the terminal while it runs.
where_log="launch.sh: its log is $log; close its window or press Ctrl+C to end it; 'bash scripts/run.sh -help' lists its options"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  # No desktop session: give the program a virtual one, whose number is only known inside.
  exec xvfb-run -a bash -c '
    exe=$1 where_log=$2
    shift 2
    echo "launch.sh: starting $exe on the virtual display $DISPLAY (there is no desktop session here, so no screen shows it)" >&2
    echo "$where_log" >&2
    exec "$exe" "$@"' launch.sh "$exe" "$where_log" "$@"
fi
if [ -n "${QT_QPA_PLATFORM:-}" ]; then
  echo "launch.sh: starting $exe on the Qt platform $QT_QPA_PLATFORM${DISPLAY:+ (display $DISPLAY)}" >&2
elif [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "launch.sh: starting $exe on the Wayland display $WAYLAND_DISPLAY" >&2
else
  echo "launch.sh: starting $exe on the display $DISPLAY" >&2
fi
echo "$where_log" >&2
exec "$exe" "$@"
