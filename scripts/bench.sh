#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them all, or those named: bench.sh LoggerBench ...
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
bash scripts/setup.sh
export CCACHE_BASEDIR="$repo" CCACHE_NOHASHDIR=true
build="$repo/build/release"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DTELVANE_TESTS=OFF -DTELVANE_BENCH=ON >/dev/null
cmake --build "$build"
if [ $# -eq 0 ]; then
  set -- $(find "$build/bench" -type f -executable -name '*Bench' -printf '%f\n' | sort)
fi
for b in "$@"; do
  exe=$(find "$build/bench" -type f -executable -name "$b" | head -n 1)
  [ -n "$exe" ] || { echo "bench.sh: no benchmark named $b" >&2; exit 1; }
  echo "== $b"
  # The OpenGL benchmarks need an X display with OpenGL; they get an Xvfb of their own, with a
  # screen that the largest window they show (3840x2160) fits on.
  runner=()
  case "$b" in GL*) runner=(env TELVANE_XVFB_SCREEN=3840x2160x24 "$repo/cmake/run-with-xvfb.sh") ;; esac
  "${runner[@]}" "$exe" --benchmark_counters_tabular=true
done
