#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, with the libFuzzer targets) and runs every test. Exit status is CTest's, or 1 when CTest
# passed but an entry tested nothing (scripts/check-test-run.py: a program test not run, an entry
# whose GoogleTest cases were all skipped), or when a source compiles only inside its unity unit
# (scripts/check-sources-alone.py, run beside the tests). At the end it
# prints where the time went: set-up, build and tests, the ten slowest compile units and the ten
# slowest test entries. (No pipeline of the summary ends its reader early: under pipefail the
# writer's SIGPIPE would become the script's status.)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

started=$(date +%s)
bash scripts/setup.sh
set_up=$(date +%s)

# The compiler cache keys on paths relative to the checkout, so a fresh clone in another folder
# still hits what an earlier build left.
export CCACHE_BASEDIR="$repo"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
# A miss takes its key from the compiler's dependency file instead of a run of the preprocessor
# first: on a cold cache that run costs about an eighth of the build.
export CCACHE_DEPEND=true

build="$repo/build/asan"
# Line tables only: sanitizer reports keep their file and line, while the build and its links
# stay small enough for a two-core machine. The benchmarks' sources are compiled, not linked:
# their programs are built in Release by scripts/bench.sh.
# Configured every time: components are found by the folders that exist, which a build alone
# would not notice. Sources are compiled sixteen at a time as one unit, with precompiled headers
# shared between targets (docs/building.md); scripts/unity-clashes.py marks the ones whose
# file-local names clash.
cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DTELVANE_SANITIZE=ON -DTELVANE_FUZZ=ON -DTELVANE_BENCH=ON -DTELVANE_BENCH_LINK=OFF -DTELVANE_UNITY=ON >/dev/null
cmake --build "$build"
built=$(date +%s)

export QT_QPA_PLATFORM=offscreen
# About half of the tests' time is spent waiting (on sockets, time-outs, X servers), not computing:
# twice as many at once as there are cores keeps the cores busy (on two cores, 285 s instead of
# 458 s for the same entries).
jobs=$(($(nproc) * 2))
results="$build/ctest-results.xml"
rm -f "$results"
status=0
# The entries' list, which the check after the run reads beside the run's results.
ctest --test-dir "$build" --show-only=json-v1 >"$build/ctest-tests.json"
# Each source that the run, demo and bench builds compile one by one, checked alone beside the
# tests at the idle priority: those builds fail on a source that only its unity unit's neighbours
# make compile. (The test programs' own sources are compiled only here; on two cores checking them
# too would outlast the tests by minutes.)
alone_log="$build/sources-alone.log"
python3 "$repo/scripts/check-sources-alone.py" "$build" --skip-targets "$build/test-programs.txt" \
  >"$alone_log" 2>&1 &
alone_pid=$!
# A passed entry's output keeps its end, where GoogleTest writes its summary, for the check below.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --output-junit "$results" \
  --test-output-size-passed 65536 --test-output-truncation middle "$@" || status=$?
tested=$(date +%s)
alone_status=0
wait "$alone_pid" || alone_status=$?
alone_done=$(date +%s)
cat "$alone_log"
if [ "$alone_status" != 0 ]; then
  echo "test.sh: a source does not compile outside its unity unit (above; $alone_log)"
  [ "$status" != 0 ] || status=1
fi
if [ -f "$results" ]; then
  python3 "$repo/scripts/check-test-run.py" --junit "$results" --tests "$build/ctest-tests.json" ||
    { [ "$status" != 0 ] || status=1; }
fi

echo
echo "test.sh: set-up $((set_up - started)) s, build $((built - set_up)) s, tests $((tested - built)) s, sources alone $((alone_done - tested)) s after the tests, in all $((alone_done - started)) s"
# The counts come from the run's JUnit file: tests that list the entries run CTest on this build
# folder themselves, and each such run starts CTest's own log afresh.
if [ -f "$results" ]; then
  # Each entry is a test suite in one process: count the cases its runs reported.
  cases=$({ grep -o '\[==========\] [0-9]* tests\{0,1\} from [0-9]* test suites\{0,1\} ran' "$results" || true; } |
    awk '{n += $2} END {print n + 0}')
  echo "test.sh: GoogleTest cases run: $cases"
  if grep -q '\[  FAILED  \] [^ <]*\.[^ <]*' "$results"; then
    echo "test.sh: failed cases:"
    grep -o '\[  FAILED  \] [^ <]*\.[^ <]*' "$results" | sort -u | sed 's/^/  /'
  fi
fi
ninja_log="$build/.ninja_log"
if [ -f "$ninja_log" ]; then
  # The log keeps every build's lines; the last line of an object is its newest compile. Times are
  # wall-clock milliseconds, so on a busy machine they include the wait for a core.
  echo "test.sh: the ten slowest compile units (seconds):"
  awk -F '\t' '!/^#/ && $4 ~ /\.o$/ {t[$4] = ($2 - $1) / 1000} END {for (o in t) printf "%.1f %s\n", t[o], o}' "$ninja_log" |
    sort -rn | awk 'NR <= 10 {printf "  %8.1f  %s\n", $1, $2}'
fi
if [ -f "$results" ]; then
  echo "test.sh: the ten slowest test entries (seconds):"
  sed -n 's/.*<testcase name="\([^"]*\)".* time="\([0-9.]*\)".*/\2 \1/p' "$results" |
    sort -rn | awk 'NR <= 10 {printf "  %8.1f  %s\n", $1, $2}'
fi
exit "$status"
