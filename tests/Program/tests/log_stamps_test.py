#!/usr/bin/env python3
"""The kit's log stamps time a line by when it reached the log, not by when a wait looked:

- a line written while the test is busy elsewhere is stamped at its writing;
- wait_stamped passes a line that came within the limit, however late it looks, and fails one
  that came after it (giving the time it took) or never came (giving none), in about the limit;
- the n-th line holding a text is told from the earlier ones.

Usage: log_stamps_test.py <kit folder>
"""
import os
import subprocess
import sys
import tempfile
import time
import unittest

KIT = None


def now_ms():
    return int(time.time() * 1000)


class LogStampsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.log = os.path.join(self.folder.name, "tl.log")
        self.stamps = os.path.join(self.folder.name, "stamps")
        # Stands for the program: the stamper follows the log while it lives.
        self.program = subprocess.Popen(["sleep", "60"])
        self.stamper = subprocess.Popen([sys.executable, os.path.join(KIT, "log-stamps.py"), self.log,
                                         self.stamps, str(self.program.pid)])

    def tearDown(self):
        self.program.kill()
        self.program.wait()
        self.stamper.wait(timeout=10)
        self.folder.cleanup()

    def write(self, line):
        with open(self.log, "a") as log:
            log.write(line + "\n")
        return now_ms()

    def wait_stamped(self, t0, limit, text, n=1):
        """Runs the kit's wait_stamped; gives its status and $took."""
        script = ('. "$1/Kit.sh"; stamps=$2; pid=$3; t0=$4; wait_stamped "$5" "$6" "$7"; '
                  'status=$?; echo "$status ${took:-none}"')
        out = subprocess.run(["bash", "-c", script, "kit", KIT, self.stamps, str(self.program.pid), str(t0),
                              str(limit), text, str(n)], check=True, capture_output=True, text=True).stdout
        status, took = out.split()
        return int(status), took

    def test_a_line_is_stamped_when_written_not_when_looked_for(self):
        t0 = now_ms()
        time.sleep(0.1)
        written = self.write("Receiver::UIDirector::handleDisconnected - Disconnected from 127.0.0.1")
        # The test is busy for well over the limit before it looks.
        time.sleep(1.5)
        status, took = self.wait_stamped(t0, 1000, "Disconnected from 127.0.0.1")
        self.assertEqual(status, 0)
        self.assertLess(abs(t0 + int(took) - written), 500, "the stamp is not the line's writing")

    def test_late_and_missing_lines_fail(self):
        t0 = now_ms()
        time.sleep(0.6)
        self.write("late line")
        status, took = self.wait_stamped(t0, 300, "late line")
        self.assertEqual(status, 1)
        self.assertGreaterEqual(int(took), 600)

        t0 = now_ms()
        status, took = self.wait_stamped(t0, 300, "no such line")
        waited = now_ms() - t0
        self.assertEqual((status, took), (1, "none"))
        self.assertLess(waited, 3000, "the wait for a missing line overran its limit")

    def test_the_nth_line_is_told_from_the_earlier_ones(self):
        self.write("MacMenuBar - the Connection menu opens")
        time.sleep(0.3)
        t0 = now_ms()
        time.sleep(0.2)
        self.write("MacMenuBar - the Connection menu opens")
        status, took = self.wait_stamped(t0, 1000, "the Connection menu opens", 2)
        self.assertEqual(status, 0)
        self.assertGreaterEqual(int(took), 150)


if __name__ == "__main__":
    KIT = sys.argv.pop(1)
    unittest.main()
