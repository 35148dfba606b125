#!/usr/bin/env python3
"""Checks a finished CTest run for entries that passed without testing anything:

- a program test (label "program") that was not run: it ends with 77 when a tool it needs is
  missing, and CI's machine installs every tool (scripts/setup.sh), so a skip there is a missing
  install step;
- an entry whose GoogleTest output reports every case skipped (a suite whose cases run only when
  asked for, in a child another case starts or by hand, belongs in telvane_add_test's
  ON_DEMAND_SUITES; a program that cannot run its cases in a build has no entry there).

Reads the run's JUnit file (ctest --output-junit) and the entries' labels (ctest
--show-only=json-v1). Prints one line per offending entry and exits 1 when there is one; 0
otherwise. The run must keep the end of each passed entry's output, where GoogleTest writes its
summary (scripts/test.sh runs CTest with --test-output-truncation middle).

Usage: check-test-run.py --junit results.xml --tests tests.json
"""
import argparse
import json
import re
import sys
import xml.etree.ElementTree as ElementTree

# GoogleTest's summary, as its default printer writes it at the end of a run.
RAN = re.compile(r"^\[==========\] (\d+) tests? from \d+ test suites? ran\.", re.MULTILINE)
PASSED = re.compile(r"^\[  PASSED  \] (\d+) tests?\.", re.MULTILINE)
SKIPPED = re.compile(r"^\[  SKIPPED \] (\d+) tests?, listed below:", re.MULTILINE)


def labels_of(tests_json):
    """The labels of each entry, by name."""
    labels = {}
    for test in tests_json.get("tests", []):
        for prop in test.get("properties", []):
            if prop.get("name") == "LABELS":
                labels[test["name"]] = list(prop.get("value", []))
        labels.setdefault(test["name"], [])
    return labels


def every_case_skipped(output):
    """True when the output's last GoogleTest summary ran cases and skipped all of them."""
    runs = list(RAN.finditer(output))
    if not runs:
        return False
    last = runs[-1]
    ran = int(last.group(1))
    tail = output[last.end():]
    passed = PASSED.search(tail)
    skipped = SKIPPED.search(tail)
    return ran > 0 and passed is not None and int(passed.group(1)) == 0 and skipped is not None and \
        int(skipped.group(1)) == ran


def problems(junit_root, labels):
    found = []
    for case in junit_root.iter("testcase"):
        name = case.get("name", "")
        status = case.get("status", "")
        output = case.findtext("system-out") or ""
        if status == "notrun" and "program" in labels.get(name, []):
            reason = output.strip().splitlines()[-1] if output.strip() else "no output"
            found.append(f"{name}: a program test was not run ({reason})")
        elif status == "run" and every_case_skipped(output):
            found.append(f"{name}: passed with every GoogleTest case skipped")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--junit", required=True)
    parser.add_argument("--tests", required=True)
    args = parser.parse_args()
    with open(args.tests, encoding="utf-8") as handle:
        labels = labels_of(json.load(handle))
    found = problems(ElementTree.parse(args.junit).getroot(), labels)
    for line in found:
        print(f"check-test-run: {line}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
