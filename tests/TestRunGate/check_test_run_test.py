#!/usr/bin/env python3
"""scripts/check-test-run.py on planted runs: it names a program test that was not run and an
entry whose GoogleTest cases were all skipped, and passes a run whose entries each tested
something (some cases skipped, an entry of another label not run, a child's all-skipped output
inside an entry that itself ran cases)."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-test-run.py")


def gtest_output(ran, passed, skipped):
    lines = [f"[==========] Running {ran} tests from 1 test suite.", "[----------] Global test environment set-up."]
    lines += ["[ RUN      ] Suite.Case", "[       OK ] Suite.Case (0 ms)"] * passed
    lines += ["[ RUN      ] Suite.Skipped", "[  SKIPPED ] Suite.Skipped (0 ms)"] * skipped
    lines += [f"[==========] {ran} tests from 1 test suite ran. (3 ms total)", f"[  PASSED  ] {passed} tests."]
    if skipped:
        lines += [f"[  SKIPPED ] {skipped} tests, listed below:"] + ["[  SKIPPED ] Suite.Skipped"] * skipped
    return "\n".join(lines) + "\n"


def junit(cases):
    body = []
    for name, status, output in cases:
        escaped = output.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
        skipped = '<skipped message="SKIP_RETURN_CODE=77"/>' if status == "notrun" else ""
        body.append(f'<testcase name="{name}" classname="{name}" time="1" status="{status}">{skipped}'
                    f"<system-out>{escaped}</system-out></testcase>")
    return f'<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="x" tests="{len(cases)}">' + "".join(body) + \
        "</testsuite>\n"


def listing(labels):
    return json.dumps({"kind": "ctestInfo", "tests": [
        {"name": name, "properties": [{"name": "LABELS", "value": value}] if value else []}
        for name, value in labels.items()]})


class CheckTestRun(unittest.TestCase):
    def check(self, cases, labels):
        with tempfile.TemporaryDirectory() as folder:
            results = os.path.join(folder, "results.xml")
            tests = os.path.join(folder, "tests.json")
            with open(results, "w", encoding="utf-8") as handle:
                handle.write(junit(cases))
            with open(tests, "w", encoding="utf-8") as handle:
                handle.write(listing(labels))
            done = subprocess.run([sys.executable, SCRIPT, "--junit", results, "--tests", tests],
                                  capture_output=True, text=True)
        return done.returncode, done.stdout

    def test_runs(self):
        child_all_skipped = gtest_output(3, 0, 3)
        rows = [
            # name, cases (name, status, output), labels, named entries
            ("a program test not run", [("telvaneX", "notrun", "SKIP: xdotool is not installed")],
             {"telvaneX": ["program"]}, ["telvaneX"]),
            ("a program test run", [("telvaneX", "run", "passed")], {"telvaneX": ["program"]}, []),
            ("another label's entry not run", [("other", "notrun", "skip")], {"other": ["docs"]}, []),
            ("every case skipped", [("prog.Places/Suite", "run", gtest_output(6, 0, 6))], {"prog.Places/Suite": []},
             ["prog.Places/Suite"]),
            ("some cases skipped", [("prog.Suite", "run", gtest_output(6, 4, 2))], {"prog.Suite": []}, []),
            ("no case skipped", [("prog.Suite", "run", gtest_output(2, 2, 0))], {"prog.Suite": []}, []),
            ("a child's skips inside a driver that ran", [("prog.Driver", "run", child_all_skipped + gtest_output(1, 1, 0))],
             {"prog.Driver": []}, []),
            ("both at once", [("telvaneX", "notrun", "SKIP"), ("prog.Places/Suite", "run", gtest_output(6, 0, 6)),
                              ("prog.Suite", "run", gtest_output(2, 2, 0))],
             {"telvaneX": ["program"], "prog.Places/Suite": [], "prog.Suite": []}, ["telvaneX", "prog.Places/Suite"]),
        ]
        for name, cases, labels, named in rows:
            with self.subTest(name):
                status, out = self.check(cases, labels)
                self.assertEqual(status, 1 if named else 0, out)
                reported = sorted(line.split(": ")[1] for line in out.splitlines())
                self.assertEqual(reported, sorted(named), out)


if __name__ == "__main__":
    unittest.main()
