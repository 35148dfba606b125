#!/usr/bin/env python3
"""The sources-alone check names a source that compiles only beside its unit's neighbours.

Each case writes a small unity build of its own: a unit that includes its sources in order, and
the compile_commands.json entry that compiles it, as CMake writes them. The unit itself compiles
in every case; the check must tell the sources that do not compile alone from those that do.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CHECK = os.path.join(ROOT, "scripts", "check-sources-alone.py")
COMPILER = shutil.which("clang++-14") or shutil.which("c++")

WIDGET = "#pragma once\nstruct Widget { int width = 3; };\n"
WIDGET_FWD = "#pragma once\nstruct Widget;\nint widthOf(const Widget& w);\n"

CASES = [
    {
        "name": "a header that only the first source includes",
        "files": {
            "widget.h": WIDGET,
            "widgetFwd.h": WIDGET_FWD,
            "first.cpp": '#include "widget.h"\nint made() { return Widget{}.width; }\n',
            "second.cpp": '#include "widgetFwd.h"\nint widthOf(const Widget& w) { return w.width; }\n',
        },
        "failing": ["second.cpp"],
        "message": "incomplete type",
    },
    {
        "name": "a using-directive of an earlier source",
        "files": {
            "first.cpp": "namespace Tools { int twice(int v) { return 2 * v; } }\nusing namespace Tools;\n",
            "second.cpp": "int four() { return 4; }\n",
            "third.cpp": "int six() { return twice(3); }\n",
        },
        "failing": ["third.cpp"],
        "message": "twice",
    },
    {
        "name": "every source includes what it uses",
        "files": {
            "widget.h": WIDGET,
            "first.cpp": '#include "widget.h"\nint made() { return Widget{}.width; }\n',
            "second.cpp": '#include "widget.h"\nint again() { return Widget{}.width + 1; }\n',
        },
        "failing": [],
    },
    {
        "name": "the unit's prelude, which every build reads, is kept",
        "files": {
            "prelude.h": "#pragma once\n#include <vector>\n",
            "first.cpp": "int one() { return 1; }\n",
            "second.cpp": "int count() { return int(std::vector<int>(2).size()); }\n",
        },
        "flags": ["-include", "prelude.h"],
        "failing": [],
    },
]


def write_build(root, files, flags):
    """A unity build of the files in order; the unit compiles them all as one."""
    for name, text in files.items():
        with open(os.path.join(root, name), "w") as handle:
            handle.write(text)
    sources = [os.path.join(root, name) for name in files if name.endswith(".cpp")]
    unity = os.path.join(root, "CMakeFiles", "fixture.dir", "Unity")
    os.makedirs(unity)
    unit = os.path.join(unity, "unity_0_cxx.cxx")
    with open(unit, "w") as handle:
        handle.write("/* generated */\n")
        for source in sources:
            handle.write(f'#include "{source}"\n\n')
    command = [COMPILER, "-std=c++17", f"-I{root}"] + flags + ["-o", "fixture.o", "-c", unit]
    with open(os.path.join(root, "compile_commands.json"), "w") as handle:
        json.dump([{"directory": root, "command": " ".join(command), "file": unit}], handle)
    return command, sources


class SourcesAloneCheck(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="sources-alone-")
        self.addCleanup(shutil.rmtree, self.root)

    def run_check(self):
        return subprocess.run([sys.executable, CHECK, self.root, "--normal-priority", "--jobs", "2"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)

    def test_cases(self):
        for case in CASES:
            with self.subTest(case["name"]):
                self.root = tempfile.mkdtemp(prefix="sources-alone-")
                self.addCleanup(shutil.rmtree, self.root)
                command, sources = write_build(self.root, case["files"], case.get("flags", []))
                unit = subprocess.run(command, cwd=self.root, capture_output=True, text=True, check=False)
                self.assertEqual(unit.returncode, 0, f"the fixture's unit must compile: {unit.stderr}")
                result = self.run_check()
                named = [os.path.basename(s) for s in sources
                         if f"{s} compiles in its unity unit but not alone" in result.stdout]
                self.assertEqual(named, case["failing"], result.stdout)
                self.assertEqual(result.returncode, 1 if case["failing"] else 0, result.stdout)
                if "message" in case:
                    self.assertIn(case["message"], result.stdout, "the compiler's own words are shown")
                # The first source sees nothing a neighbour brought and is not compiled again.
                self.assertIn(f"{len(sources) - 1} sources of 1 units checked alone", result.stdout)

    def test_a_skipped_targets_units_are_not_checked(self):
        files = CASES[0]["files"]
        write_build(self.root, files, [])
        skipped = os.path.join(self.root, "test-programs.txt")
        with open(skipped, "w") as handle:
            handle.write("someTests\nfixture\n")
        result = subprocess.run([sys.executable, CHECK, self.root, "--normal-priority", "--skip-targets", skipped],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn("0 sources of 0 units checked alone", result.stdout)

    def test_a_folder_without_unity_units_is_an_error(self):
        with open(os.path.join(self.root, "compile_commands.json"), "w") as handle:
            json.dump([{"directory": self.root, "command": "c++ -c a.cpp", "file": "a.cpp"}], handle)
        result = self.run_check()
        self.assertEqual(result.returncode, 2, result.stdout)
        self.assertIn("no unity unit", result.stdout)


if __name__ == "__main__":
    unittest.main()
