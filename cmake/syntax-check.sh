#!/usr/bin/env bash
# Compiler launcher for sources that are only checked, not built (the benchmarks in the sanitizer
# build): the command runs with -fsyntax-only, which writes the dependency file but no object, so
# the object the build expects is made empty afterwards. Any further words before the compiler
# (the compiler cache) are kept.
set -euo pipefail
"$@"
out=
while [ $# -gt 0 ]; do
  if [ "$1" = "-o" ] && [ $# -gt 1 ]; then
    out=$2
    break
  fi
  shift
done
if [ -n "$out" ]; then
  : >"$out"
fi
