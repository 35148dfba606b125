#!/usr/bin/env bash
# Sets up the machine, builds telvane in Release and starts it; arguments go to telvane.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
bash scripts/setup.sh
export CCACHE_BASEDIR="$repo" CCACHE_NOHASHDIR=true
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
