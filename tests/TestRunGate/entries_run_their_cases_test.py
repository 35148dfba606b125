#!/usr/bin/env python3
"""Runs the CTest entries of a build whose names match a pattern, each as CTest would (its
command, environment and folder), and fails on any whose GoogleTest output reports every case
skipped (scripts/check-test-run.py's rule): an entry runs the cases it names or is not there. Meant
for the programs whose suites also run in a child that a case of theirs starts.

Usage: entries_run_their_cases_test.py <build folder> <entry name pattern>
"""
import concurrent.futures
import importlib.util
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("check_test_run", os.path.join(HERE, "..", "..", "scripts",
                                                                              "check-test-run.py"))
check_test_run = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_test_run)


def run(test):
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    env = dict(os.environ)
    for assignment in props.get("ENVIRONMENT", []):
        name, _, value = assignment.partition("=")
        env[name] = value
    done = subprocess.run(test["command"], cwd=props.get("WORKING_DIRECTORY"), env=env, capture_output=True,
                          text=True, timeout=props.get("TIMEOUT", 300))
    return done.returncode, done.stdout + done.stderr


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
                print(f"FAIL {test['name']}: status {status}: {output[-400:]}")
                failures += 1
            elif check_test_run.every_case_skipped(output):
                print(f"FAIL {test['name']}: passed with every GoogleTest case skipped")
                failures += 1
    print(f"{len(tests)} entries, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
