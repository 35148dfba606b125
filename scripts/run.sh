#!/usr/bin/env bash
# Sets up the machine, builds telvane in Release and starts it; arguments go to telvane.
#   run.sh --demo [arguments for telvane]: builds telvane and the system's own sender programs
#   (the whole-road sender host and the sender simulator) in Release and starts the demo
#   (scripts/demo.sh): telvane connected to the sender host, which shows a virtual desktop with
#   an xterm. Its files and logs are kept in build/demo/run until the next demo.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
demo=
if [ "${1:-}" = --demo ]; then
  demo=1
  shift
fi
bash scripts/setup.sh
export CCACHE_BASEDIR="$repo" CCACHE_NOHASHDIR=true
if [ -n "$demo" ]; then
  # The sender programs are test programs: a build of its own with the tests' parts, of which only
  # the programs the demo runs (and the extension telvane opens) are built: the target telvaneDemo.
  build="$repo/build/demo"
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DTELVANE_TESTS=ON -DTELVANE_BENCH=OFF >/dev/null
  cmake --build "$build" --target telvaneDemo
  rm -rf "$build/run"
  exec bash "$repo/scripts/demo.sh" "$build/receiver/telvane" "$build/tests/WholeRoad/wholeRoadSenderHost" \
    "$build/run" "$@"
fi
build="$repo/build/release"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DTELVANE_TESTS=OFF -DTELVANE_BENCH=OFF >/dev/null
cmake --build "$build"
exe="$build/receiver/telvane"
if [ ! -x "$exe" ]; then
  echo "run.sh: the telvane program is not part of the build yet; the libraries built are in $build" >&2
  exit 1
fi
exec bash "$repo/scripts/launch.sh" "$exe" "$@"
