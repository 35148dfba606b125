#!/usr/bin/env bash
# Builds the transport's, the Ice plug-in's and the media-graph framework's tests with
# ThreadSanitizer (build/tsan, clang) and runs them (CTest labels "transport" and "morvel"). Every case runs to its end; a report still fails the case.
# The reports (in CTest's log of the run) are then printed grouped by cause (scripts/tsan-buckets.py). Exit status: non-zero when a case failed or anything was reported.
#   TSAN_DEADLOCKS=1   also report lock-order inversions (off by default; see transport/README.md)
#   extra arguments go to ctest (e.g. -R CleanupManager)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
bash scripts/setup.sh

export CCACHE_BASEDIR="$repo" CCACHE_NOHASHDIR=true
build="$repo/build/tsan"
# A case with a report still exits with the tool's status (66) and fails. The reports go to the
# case's output, not to files: a case that runs under a low descriptor limit has none to spare.
# The cases take these options through their test command (cmake/TelvaneTesting.cmake).
options="halt_on_error=0:second_deadlock_stack=1:detect_deadlocks=${TSAN_DEADLOCKS:-0}:suppressions=$repo/cmake/tsan-suppressions.txt"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DTELVANE_TSAN=ON -DTELVANE_BENCH=OFF \
  "-DTELVANE_TSAN_OPTIONS=$options" >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-3}" --target \
  vessaSocketTests vessaFeatureTests vessaEndpointFeatureTests vessaStreamTests iceVessaSocketTests morvelTests

status=0
ctest --test-dir "$build" -L '^(transport|morvel)$' --no-tests=error -j "${CMAKE_BUILD_PARALLEL_LEVEL:-3}" --output-on-failure "$@" || status=$?
python3 "$repo/scripts/tsan-buckets.py" "$build/Testing/Temporary/LastTest.log" || status=1
exit "$status"
