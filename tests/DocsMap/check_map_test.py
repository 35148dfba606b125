#!/usr/bin/env python3
"""The map check finds every planted wrong name and passes every real one.

Names that must not exist are put together at run time, so that this file, which the check reads
as a source of the tree, does not itself make them exist.
"""
import importlib.util
import io
import os
import shutil
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
spec = importlib.util.spec_from_file_location("check_map", os.path.join(ROOT, "scripts", "check-map.py"))
check_map = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_map)

FIXTURE = {
    "core/Service.h": "namespace Core {\nclass Service {\npublic:\n    void frameLoop();\n"
                      "    void inlineMember() {}\n};\n}\n",
    "core/Service.cpp": "#include \"Service.h\"\nvoid Core::Service::frameLoop() { helperCall(); }\n",
    "core/README.md": "x",
    "core/testing/Loopback.h": "class Loopback {};\n",
    "lib/api.c": "int vessaGetStats(void) { return 0; }\n",
    "lib/CMakeLists.txt": "add_library(coreLibrary STATIC api.c)\n",
    # A road's classes: a base and its derived class, whose header's comment names the base's
    # function, and whose source names two more in a comment and a log text only.
    "road/Base.h": "class Base {\npublic:\n    void inheritedCall();\n};\n",
    "road/Derived.h": "#include \"Base.h\"\n// Calls Base's inheritedCall first.\n"
                      "class Derived final : public Base {\npublic:\n    void ownCall(int x = defaultOf());\n"
                      "    void inlineCall() { hiddenCall(); }\nsignals:\n    void signalGone(Derived& self);\n"
                      "private:\n    int dataMember = 0;\n};\n",
    "road/Derived.cpp": "#include \"Derived.h\"\nvoid Derived::ownCall(int) {\n"
                        "    // Derived::commentOnly is not one.\n    log(\"Derived::logOnly - a text\");\n}\n",
}

WRONG = "Wr" + "ong"


class CheckMapCases(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="check-map-")
        for path, text in FIXTURE.items():
            full = os.path.join(cls.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as handle:
                handle.write(text)
        cls.tree = check_map.Tree(cls.root)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def missing(self, text, base=""):
        found, _ = check_map.check_text(self.tree, text, "fixture.md", base)
        return [span for _, _, span in found]

    def test_names_and_paths(self):
        # name, document text, folder of the document, the spans reported missing
        cases = [
            ("defined member", "`Service::frameLoop`", "", []),
            ("member defined in its class", "`Service::inlineMember`", "", []),
            ("namespace and class", "`Core::Service`", "", []),
            ("namespace, class, member", "`Core::Service::frameLoop()`", "", []),
            ("misspelt member", "`Service::frameLoo" + "p2`", "", ["Service::frameLoo" + "p2"]),
            ("unknown class", "`" + WRONG + "Class::frameLoop`", "", [WRONG + "Class::frameLoop"]),
            ("member of another class", "`Loopback::frameLoop`", "", ["Loopback::frameLoop"]),
            ("plain function", "`vessaGetStats`, `vessaGetStats()`", "", []),
            ("plain function misspelt", "`vessaGet" + "Statz`", "", ["vessaGet" + "Statz"]),
            ("CMake target", "`coreLibrary`", "", []),
            ("file from the top", "`core/Service.cpp`", "", []),
            ("folder from the top", "`core/testing/`", "", []),
            ("file from the document's folder", "`testing/Loopback.h`", "core", []),
            ("file by its stem", "`core/testing/Loopback`", "", []),
            ("bare file name anywhere", "`Service.h`", "", []),
            ("wildcard", "`core/*.cpp`", "", []),
            ("missing file", "`core/" + WRONG + ".cpp`", "", ["core/" + WRONG + ".cpp"]),
            ("missing bare file", "`" + WRONG + ".h`", "", [WRONG + ".h"]),
            ("missing folder", "`core/" + WRONG.lower() + "/`", "", ["core/" + WRONG.lower() + "/"]),
            ("build output is not looked for", "`build/Resources/` `artefacts/x.png`", "", []),
            ("no names: settings, options, texts",
             "`Network.Timeout.Warning` `-config` `\"id:Name\"` `a b` `Clipboard.IsEnabled`", "", []),
            ("fenced code is skipped", "```\n`" + WRONG + "Fenced::call`\n```", "", []),
            ("each wrong name of a line is named",
             "`Service::frameLoop` `" + WRONG + "A::b` `core/" + WRONG + ".h` `" + WRONG.lower() + "Fn`", "",
             [WRONG + "A::b", "core/" + WRONG + ".h", WRONG.lower() + "Fn"]),
        ]
        for name, text, base, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.missing(text, base), expected)

    def test_road_steps_name_functions_of_their_class(self):
        # name, the span on a road, refused there
        cases = [
            ("defined function", "Derived::ownCall", False),
            ("inline function", "Derived::inlineCall", False),
            ("signal", "Derived::signalGone", False),
            ("the base's own function", "Base::inheritedCall", False),
            ("namespace, class, member", "Core::Service::frameLoop", False),
            ("class and nested type", "Core::Service", False),
            ("inherited function", "Derived::inheritedCall", True),
            ("a data member", "Derived::dataMember", True),
            ("named in a comment only", "Derived::commentOnly", True),
            ("named in a log text only", "Derived::logOnly", True),
            ("called inside an inline body", "Derived::hiddenCall", True),
            ("a default argument's call", "Derived::defaultOf", True),
        ]
        for name, span, refused in cases:
            with self.subTest(name):
                road = "# Map\n\n## Roads\n\n1. `" + span + "` does it.\n"
                found, _ = check_map.check_text(self.tree, road, "fixture.md", "")
                self.assertEqual([(kind, text) for _, kind, text in found], [("function", span)] if refused else [])
                # Outside the roads only its existence is checked.
                elsewhere = road.replace("## Roads", "## Components")
                found, _ = check_map.check_text(self.tree, elsewhere, "fixture.md", "")
                self.assertEqual([kind for _, kind, _ in found if kind == "function"], [])

    def test_exit_status_and_report(self):
        document = os.path.join(self.root, "core", "README.md")
        with open(document, "w") as handle:
            handle.write("- `Service::frameLoop` and `Service::" + WRONG.lower() + "Loop`\n")
        out = io.StringIO()
        with redirect_stdout(out):
            status = check_map.main(["--root", self.root, document])
        self.assertEqual(status, 1)
        self.assertIn("core/README.md:1: name `Service::" + WRONG.lower() + "Loop` is not in the tree", out.getvalue())
        with open(document, "w") as handle:
            handle.write("- `Service::frameLoop`\n")
        with redirect_stdout(io.StringIO()):
            self.assertEqual(check_map.main(["--root", self.root, document]), 0)


class RealMapPlanted(unittest.TestCase):
    """The real map with one function name misspelt and one file renamed fails, naming both; with a
    road step that names a function its class only inherits, it fails naming that step."""

    def test_planted_names_in_the_map_fail(self):
        with open(os.path.join(ROOT, "docs", "architecture.md")) as handle:
            text = handle.read()
        self.assertIn("`ReceiverService::frameLoop`", text)
        self.assertIn("`transport/src/vessaep/lossRecovery.c`", text)
        planted = text.replace("`ReceiverService::frameLoop`", "`ReceiverService::frameLoo" + "ps`", 1)
        planted = planted.replace("`transport/src/vessaep/lossRecovery.c`",
                                  "`transport/src/vessaep/loss" + "Recover.c`", 1)
        tree = check_map.Tree(ROOT)
        found, checked = check_map.check_text(tree, planted, "docs/architecture.md", "docs")
        self.assertGreater(checked, 100)
        self.assertEqual(sorted(span for _, _, span in found),
                         ["ReceiverService::frameLoo" + "ps", "transport/src/vessaep/loss" + "Recover.c"])

    def test_a_road_step_of_an_inherited_function_fails(self):
        with open(os.path.join(ROOT, "docs", "architecture.md")) as handle:
            text = handle.read()
        step = "`SingleOutputCompositor::compositeDirect`"
        self.assertIn(step, text)
        planted = text.replace(step, "`ThreadedSingleOutputCompositor::compositeDirect`", 1)
        tree = check_map.Tree(ROOT)
        self.assertEqual(check_map.check_text(tree, text, "docs/architecture.md", "docs")[0], [])
        found, _ = check_map.check_text(tree, planted, "docs/architecture.md", "docs")
        self.assertEqual([(kind, span) for _, kind, span in found],
                         [("function", "ThreadedSingleOutputCompositor::compositeDirect")])


if __name__ == "__main__":
    unittest.main(verbosity=2)
