#!/usr/bin/env python3
"""Runs the CTest entries of a build whose names match a pattern, each as CTest would (its
command, environment and folder), and fails on any whose GoogleTest output reports every case
skipped (scripts/check-test-run.py's rule): an entry runs the cases it names or is not there. Meant
for the programs whose suites also run in a child that a case of theirs starts.

A failed entry is reported with what tells why: each failed GoogleTest case with its messages,
each sanitizer report, and otherwise the end of its output; LeakSanitizer's table of the
suppressions used, which closes every run of a sanitizer build, is left out.

Usage: entries_run_their_cases_test.py <build folder> <entry name pattern>
"""
import concurrent.futures
import importlib.util
import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("check_test_run", os.path.join(HERE, "..", "..", "scripts",
                                                                              "check-test-run.py"))
check_test_run = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_test_run)


# GoogleTest's default printer: a case starts with RUN and ends with OK, SKIPPED or FAILED.
CASE_START = re.compile(r"^\[ RUN      \] (\S+)$")
CASE_FAILED = re.compile(r"^\[  FAILED  \] (\S+) \(\d+ ms\)$")
CASE_END = re.compile(r"^\[ {7}OK \] |^\[  SKIPPED \] |^\[  FAILED  \] ")
# A sanitizer's report runs from its "==pid==ERROR:" (or WARNING:) line to its SUMMARY line;
# UndefinedBehaviorSanitizer's is one line.
SANITIZER_START = re.compile(r"^==\d+==(ERROR|WARNING): \w+Sanitizer|^WARNING: ThreadSanitizer")
SANITIZER_END = re.compile(r"^SUMMARY: \w+Sanitizer")
RUNTIME_ERROR = re.compile(r": runtime error: ")
SUPPRESSIONS = re.compile(r"^-+\nSuppressions used:\n(?:.*\n)*?-+\n?", re.MULTILINE)
# Bounds, so that one case that floods its output cannot hide the others.
CASE_LINES = 60
REPORT_LINES = 80
TAIL_LINES = 40


def clipped(lines, limit):
    if len(lines) <= limit:
        return lines
    return lines[:limit] + [f"... ({len(lines) - limit} more lines)"]


def failure_report(output):
    """What tells why a run failed: its failed cases (RUN to FAILED, their messages in between),
    its sanitizer reports, the case it ended in when it stopped inside one and, when it has none of
    these, the end of its output. LeakSanitizer's suppression table is left out."""
    lines = SUPPRESSIONS.sub("", output).splitlines()
    parts = []
    case = None
    report = None
    for line in lines:
        if report is not None:
            report.append(line)
            if SANITIZER_END.match(line):
                parts.append(clipped(report, REPORT_LINES))
                report = None
        elif SANITIZER_START.match(line):
            report = [line]
        elif RUNTIME_ERROR.search(line):
            parts.append([line])
        elif CASE_START.match(line):
            case = [line]
        elif case is not None:
            case.append(line)
            if CASE_FAILED.match(line):
                parts.append(clipped(case, CASE_LINES))
            if CASE_END.match(line):
                case = None
    if report is not None:
        parts.append(clipped(report, REPORT_LINES))
    if case is not None:
        # The run stopped inside this case (a crash, an abort, a time-out): its last lines.
        parts.append(case[:1] + case[1:][-CASE_LINES:])
    if not parts:
        parts.append(lines[-TAIL_LINES:])
    return "\n".join("\n".join(part) for part in parts)


def run(test):
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    env = dict(os.environ)
    for assignment in props.get("ENVIRONMENT", []):
        name, _, value = assignment.partition("=")
        env[name] = value
    timeout = float(props.get("TIMEOUT", 300))
    try:
        # One stream, so that a sanitizer's report (on stderr) stays beside the case it ended.
        done = subprocess.run(test["command"], cwd=props.get("WORKING_DIRECTORY"), env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
    except subprocess.TimeoutExpired as expired:
        return f"timed out after {timeout:g} s", (expired.stdout or b"").decode(errors="replace")
    return done.returncode, done.stdout.decode(errors="replace")


def main():
    build, pattern = sys.argv[1], sys.argv[2]
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1", "-R", pattern], check=True,
                             capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]
    if not tests:
        print(f"no entries match {pattern}")
        return 1
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for test, (status, output) in zip(tests, pool.map(run, tests)):
            if status != 0:
                print(f"FAIL {test['name']}: status {status}:\n{failure_report(output)}")
                failures += 1
            elif check_test_run.every_case_skipped(output):
                print(f"FAIL {test['name']}: passed with every GoogleTest case skipped")
                failures += 1
    print(f"{len(tests)} entries, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
