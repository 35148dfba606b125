#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, with the libFuzzer targets) and runs every test. Exit status is CTest's.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

bash scripts/setup.sh

# The compiler cache keys on paths relative to the checkout, so a fresh clone in another folder
# still hits what an earlier build left.
export CCACHE_BASEDIR="$repo"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}

build="$repo/build/asan"
# Line tables only: sanitizer reports keep their file and line, while the build and its links
# stay small enough for a two-core machine.
# Configured every time: components are found by the folders that exist, which a build alone
# would not notice.
cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DTELVANE_SANITIZE=ON -DTELVANE_FUZZ=ON -DTELVANE_BENCH=ON >/dev/null
cmake --build "$build"

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
