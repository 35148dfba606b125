#!/usr/bin/env python3
"""The link-cycle check names a cycle planted between two small archives, and passes their
acyclic form with its link order.

Each case compiles a few C functions into archives in a temporary folder and runs the check on them.
"""
import importlib.util
import io
import os
import shutil
import subprocess
import tempfile
import unittest
from contextlib import redirect_stdout

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
spec = importlib.util.spec_from_file_location("check_link_cycles",
                                              os.path.join(ROOT, "scripts", "check-link-cycles.py"))
check_link_cycles = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_link_cycles)
COMPILER = shutil.which("clang-14") or shutil.which("cc")


class CheckLinkCyclesCases(unittest.TestCase):
    def archives(self, sources):
        """{name: archive path} of one archive per name from its C text."""
        folder = tempfile.mkdtemp(prefix="check-link-cycles-")
        self.addCleanup(shutil.rmtree, folder)
        paths = {}
        for name, text in sources.items():
            source = os.path.join(folder, name + ".c")
            with open(source, "w") as handle:
                handle.write(text)
            subprocess.run([COMPILER, "-c", source, "-o", source + ".o"], check=True)
            paths[name] = os.path.join(folder, "lib%s.a" % name)
            subprocess.run(["ar", "rcs", paths[name], source + ".o"], check=True)
        return ["%s=%s" % item for item in paths.items()]

    def run_check(self, sources):
        out = io.StringIO()
        with redirect_stdout(out):
            status = check_link_cycles.main(self.archives(sources))
        return status, out.getvalue()

    def test_table_of_archives(self):
        # name, the archives' sources, exit status, the lines the output holds
        lower = "int lowerValue(void) { return 1; }\n"
        upper = "int lowerValue(void);\nint upperValue(void) { return lowerValue() + 1; }\n"
        hook = "int upperValue(void);\nint lowerValue(void) { return upperValue(); }\n"
        cases = [
            ("a user above what it uses", {"lower": lower, "upper": upper}, 0,
             ["no cycle; each listed once, users first: upper lower"]),
            ("the lower one calls back up", {"lower": hook, "upper": upper}, 1,
             ["  lower -> upper: upperValue", "  upper -> lower: lowerValue"]),
            ("archives that name nothing of each other",
             {"one": "int one(void) { return 1; }\n", "two": "int two(void) { return 2; }\n"}, 0,
             ["no cycle; each listed once, users first: two one"]),
        ]
        for name, sources, expected_status, lines in cases:
            with self.subTest(name):
                status, output = self.run_check(sources)
                self.assertEqual(status, expected_status, output)
                for line in lines:
                    self.assertIn(line, output.splitlines())

    def test_arguments_without_names_are_refused(self):
        out = io.StringIO()
        with redirect_stdout(out):
            status = check_link_cycles.main(["libplain.a"])
        self.assertEqual(status, 2)
        self.assertIn("Usage", out.getvalue())


if __name__ == "__main__":
    unittest.main()
