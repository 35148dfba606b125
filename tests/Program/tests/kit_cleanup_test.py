#!/usr/bin/env python3
"""The kit ends, at a test's end, only the processes it started that still run under their ids.

On a busy machine process ids come round again within minutes: an id the kit tracked may by the
end belong to another test's program, which the kit must leave alone. The kit's own bash
functions run here; a process "whose id came round" is one whose recorded start time is not its
own.

Usage: kit_cleanup_test.py <kit folder>
"""
import os
import subprocess
import sys
import time
import unittest

KIT = None


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().split(") ")[-1].split()[0] != "Z"
    except FileNotFoundError:
        return False


class KitCleanupTest(unittest.TestCase):
    def setUp(self):
        self.others = []

    def tearDown(self):
        for other in self.others:
            other.kill()
            other.wait()

    def other_process(self):
        """Stands for another test's program: not started by the kit's shell."""
        other = subprocess.Popen(["sleep", "60"])
        self.others.append(other)
        return other

    def test_cases(self):
        cases = [
            # name, how the kit's shell records the other process, whether it must be ended
            ("a tracked process that still runs is ended", 'track "$2"', True),
            ("an id that came round to another process is left alone",
             'track "$2"; kit_process_starts[0]=1', False),
            ("the program that still runs is ended", 'pid=$2; pid_start=$(process_start "$2")', True),
            ("a program id that came round is left alone", 'pid=$2; pid_start=1', False),
            ("an untracked process is left alone", 'track "$2"; untrack "$2"', False),
        ]
        for name, record, ended in cases:
            with self.subTest(name):
                other = self.other_process()
                script = '. "$1/Kit.sh"; kit_start cleanup >/dev/null 2>&1; ' + record.replace("$2", str(other.pid))
                subprocess.run(["bash", "-c", script, "kit", KIT], check=True, timeout=60,
                               env=dict(os.environ, TELVANE_PROGRAM="/bin/true"))
                deadline = time.monotonic() + 5
                while alive(other.pid) and ended and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertEqual(not alive(other.pid), ended, name)


if __name__ == "__main__":
    KIT = sys.argv.pop(1)
    unittest.main()
