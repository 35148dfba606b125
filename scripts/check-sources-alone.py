#!/usr/bin/env python3
"""Checks that every source of a unity build compiles on its own.

A unity unit compiles several sources as one, so a source that forgets an include still compiles
there when an earlier source of its unit brought the header (or a using-directive) in; the builds
that compile each source alone (scripts/run.sh, the demo, scripts/bench.sh) then fail. This check
reads the build's compile_commands.json and runs, for every source of a unit but the first (which
sees nothing a neighbour brought), the unit's own command on that source alone with the compiler's
front end only (-fsyntax-only). The precompiled header the unit reads is kept: every build reads
it, as the prelude of each source. Units of the targets --skip-targets names are not checked
(scripts/test.sh names the test programs, whose own sources only the unity build compiles).

It runs at the scheduler's idle priority, so that beside the tests it takes only the cores their
waits leave free. Exit status 0 when every source compiled, 1 when one did not (each named with
the compiler's first lines), 2 when the build folder has no unity unit to check.
"""

import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import time

UNIT = re.compile(r"/Unity/unity_[0-9]+_cxx\.cxx$")
INCLUDED = re.compile(r'^#include "([^"]+)"', re.MULTILINE)
SHOWN_LINES = 40


def alone_command(command, source):
    """The unit's command with the unit replaced by one of its sources, checked, not built."""
    words = shlex.split(command)
    kept = []
    skip = 0
    for word in words:
        if skip:
            skip -= 1
            continue
        # The object, the unit itself and the dependency file belong to the unit's build.
        if word in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = 1
            continue
        if word in ("-MD", "-MMD"):
            continue
        kept.append(word)
    return kept + ["-fsyntax-only", source]


def target_of(unit):
    """The target a CMake unity unit belongs to: <folder>/CMakeFiles/<target>.dir/Unity/..."""
    match = re.search(r"/CMakeFiles/([^/]+)\.dir/Unity/", unit)
    return match.group(1) if match else None


def collect(build, skipped):
    """(directory, command, source) for each source to check, the unity units found and those checked."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    checks = []
    units = checked = 0
    for entry in entries:
        unit = entry["file"]
        if not UNIT.search(unit):
            continue
        units += 1
        if target_of(unit) in skipped:
            continue
        checked += 1
        with open(unit, encoding="utf-8") as f:
            sources = INCLUDED.findall(f.read())
        command = entry.get("command") or shlex.join(entry["arguments"])
        for source in sources[1:]:
            checks.append((entry["directory"], alone_command(command, source), source))
    return checks, units, checked


def compile_alone(check):
    directory, command, source = check
    result = subprocess.run(command, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, check=False)
    return source, result.returncode, result.stdout


def lower_priority():
    # Children inherit the policy; a system without it still runs the check, only less politely.
    try:
        os.sched_setscheduler(0, os.SCHED_IDLE, os.sched_param(0))
    except (AttributeError, OSError):
        os.nice(19)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the build folder of a unity build")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--normal-priority", action="store_true",
                        help="do not move to the idle priority (the check's own test)")
    parser.add_argument("--skip-targets", metavar="FILE",
                        help="a file naming, one a line, targets whose units are not checked")
    args = parser.parse_args()
    if not args.normal_priority:
        lower_priority()
    skipped = set()
    if args.skip_targets:
        with open(args.skip_targets, encoding="utf-8") as f:
            skipped = {line.strip() for line in f if line.strip()}
    started = time.monotonic()
    checks, units, checked = collect(args.build, skipped)
    if units == 0:
        print(f"check-sources-alone: no unity unit in {args.build}/compile_commands.json", file=sys.stderr)
        return 2
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max(1, args.jobs)) as pool:
        for source, status, output in pool.map(compile_alone, checks):
            if status != 0:
                failed.append(source)
                lines = output.splitlines()
                print(f"check-sources-alone: {source} compiles in its unity unit but not alone:")
                for line in lines[:SHOWN_LINES]:
                    print(f"  {line}")
                if len(lines) > SHOWN_LINES:
                    print(f"  ... ({len(lines) - SHOWN_LINES} more lines)")
    took = time.monotonic() - started
    print(f"check-sources-alone: {len(checks)} sources of {checked} units checked alone in {took:.0f} s, "
          f"{len(failed)} failed ({units - checked} units of skipped targets)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
