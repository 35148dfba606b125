#!/usr/bin/env python3
"""entries_run_their_cases_test.py on planted entries of a hand-written CTest folder: a failed
entry is reported with its failed case and that case's message, with a sanitizer's report, or
with the case it was stopped in, never only with the end of its output, where LeakSanitizer's
suppression table stands; an entry that passes is not reported."""
import os
import subprocess
import sys
import tempfile
import unittest

GATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "entries_run_their_cases_test.py")

# Writes the first file to stdout and the second to stderr, sleeps, then exits with the status.
EMIT = """import sys, time
sys.stdout.write(open(sys.argv[1]).read()); sys.stdout.flush()
sys.stderr.write(open(sys.argv[2]).read()); sys.stderr.flush()
time.sleep(float(sys.argv[3]))
sys.exit(int(sys.argv[4]))
"""

SUPPRESSIONS = """-----------------------------------------------------
Suppressions used:
  count      bytes template
     12       3360 libfontconfig.so
      4        512 libdbus-1.so
-----------------------------------------------------
"""


def gtest(cases, summary=True):
    """GoogleTest's output for (name, passed, body lines) cases."""
    lines = [f"[==========] Running {len(cases)} tests from 1 test suite."]
    for name, passed, body in cases:
        lines.append(f"[ RUN      ] {name}")
        lines += body
        if passed is not None:
            lines.append(f"[       OK ] {name} (3 ms)" if passed else f"[  FAILED  ] {name} (3 ms)")
    if summary:
        failed = [name for name, passed, _ in cases if passed is False]
        lines.append(f"[==========] {len(cases)} tests from 1 test suite ran. (9 ms total)")
        lines.append(f"[  PASSED  ] {len(cases) - len(failed)} tests.")
        if failed:
            lines.append(f"[  FAILED  ] {len(failed)} tests, listed below:")
            lines += [f"[  FAILED  ] {name}" for name in failed]
    return "\n".join(lines) + "\n"


# Enough passing cases before the failure that their lines alone would fill a tail.
NOISE = [(f"Sizes/ClipboardTransferTest.Fine/{i}", True, [f"log line {i}"] * 3) for i in range(40)]
FAILED_CASE = gtest(NOISE + [("Sizes/ClipboardTransferTest.Transfers/7", False, [
    "ClipboardTransferTest.cpp:120: Failure",
    "Expected equality of these values:",
    "  received.size()",
    "    Which is: 4095",
    "  65536"])] + NOISE[:5])
HEAP_REPORT = """==4711==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010
READ of size 8 at 0x602000000010 thread T3
    #0 0x55 in RemoteCpb::onSetData RemoteCpb.cpp:88
SUMMARY: AddressSanitizer: heap-use-after-free RemoteCpb.cpp:88 in RemoteCpb::onSetData
==4711==ABORTING
"""

# name, stdout, stderr, seconds asleep, status, timeout, lines the report must hold, must not hold
ROWS = [
    ("plantedFailedCase", FAILED_CASE, SUPPRESSIONS, 0, 1, 30,
     ["FAIL plantedFailedCase: status 1", "[ RUN      ] Sizes/ClipboardTransferTest.Transfers/7",
      "Expected equality of these values:", "    Which is: 4095",
      "[  FAILED  ] Sizes/ClipboardTransferTest.Transfers/7 (3 ms)"],
     ["Suppressions used:", "log line 39"]),
    ("plantedSanitizerReport", gtest(NOISE + [("Sizes/ClipboardTransferTest.Pastes/2", None, ["pasting"])], False),
     HEAP_REPORT + SUPPRESSIONS, 0, 1, 30,
     ["FAIL plantedSanitizerReport: status 1", "==4711==ERROR: AddressSanitizer: heap-use-after-free",
      "    #0 0x55 in RemoteCpb::onSetData RemoteCpb.cpp:88", "SUMMARY: AddressSanitizer: heap-use-after-free",
      "[ RUN      ] Sizes/ClipboardTransferTest.Pastes/2"],
     ["Suppressions used:", "log line 39"]),
    ("plantedLeakAtExit", gtest(NOISE), "==4712==ERROR: LeakSanitizer: detected memory leaks\n"
     "Direct leak of 64 byte(s) in 1 object(s) allocated from:\n"
     "SUMMARY: AddressSanitizer: 64 byte(s) leaked in 1 allocation(s).\n" + SUPPRESSIONS, 0, 23, 30,
     ["FAIL plantedLeakAtExit: status 23", "==4712==ERROR: LeakSanitizer: detected memory leaks",
      "Direct leak of 64 byte(s) in 1 object(s) allocated from:"],
     ["Suppressions used:", "log line 39"]),
    ("plantedTimeOut", gtest(NOISE + [("Sizes/ClipboardTransferTest.Waits/1", None, ["waiting for the peer"])],
                             False), "", 60, 0, 2,
     ["FAIL plantedTimeOut: status timed out after 2 s", "[ RUN      ] Sizes/ClipboardTransferTest.Waits/1",
      "waiting for the peer"],
     ["log line 39"]),
    ("plantedCrashWithoutCase", "starting\nSegmentation fault\n", "", 0, 139, 30,
     ["FAIL plantedCrashWithoutCase: status 139", "Segmentation fault"], []),
    ("plantedPassing", gtest(NOISE), SUPPRESSIONS, 0, 0, 30, [], ["FAIL plantedPassing"]),
]


class FailureReport(unittest.TestCase):
    def test_planted_entries(self):
        with tempfile.TemporaryDirectory() as folder:
            emit = os.path.join(folder, "emit.py")
            with open(emit, "w", encoding="utf-8") as handle:
                handle.write(EMIT)
            entries = []
            for name, out, err, asleep, status, timeout, _, _ in ROWS:
                for suffix, text in (("out", out), ("err", err)):
                    with open(os.path.join(folder, f"{name}.{suffix}"), "w", encoding="utf-8") as handle:
                        handle.write(text)
                entries.append(f'add_test({name} "{sys.executable}" "{emit}" "{name}.out" "{name}.err" "{asleep}" '
                               f'"{status}")\nset_tests_properties({name} PROPERTIES TIMEOUT "{timeout}" '
                               f'WORKING_DIRECTORY "{folder}")\n')
            with open(os.path.join(folder, "CTestTestfile.cmake"), "w", encoding="utf-8") as handle:
                handle.write("".join(entries))
            done = subprocess.run([sys.executable, GATE, folder, "^planted"], capture_output=True, text=True,
                                  timeout=120)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        reports = {}
        current = None
        for line in done.stdout.splitlines():
            if line.startswith("FAIL "):
                current = line.split(":")[0][len("FAIL "):]
                reports[current] = []
            if current is not None:
                reports[current].append(line)
        self.assertIn(f"{len(ROWS)} entries, {len(ROWS) - 1} failed", done.stdout)
        for name, _, _, _, _, _, held, absent in ROWS:
            with self.subTest(name):
                report = "\n".join(reports.get(name, []))
                for text in held:
                    self.assertIn(text, report, done.stdout)
                for text in absent:
                    self.assertNotIn(text, report if name != "plantedPassing" else done.stdout)


if __name__ == "__main__":
    unittest.main()
