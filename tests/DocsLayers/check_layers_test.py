#!/usr/bin/env python3
"""The layer check reports every include its table does not allow, and no other.

Each case builds a small tree in a temporary folder, with its own table, and runs the check on it.
"""
import importlib.util
import io
import os
import shutil
import tempfile
import unittest
from contextlib import redirect_stdout

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
spec = importlib.util.spec_from_file_location("check_layers", os.path.join(ROOT, "scripts", "check-layers.py"))
check_layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layers)

# A protocol layer below an application, as the real tree has them.
BASE = {
    "core/Protocol.h": "#include \"util/Log.h\"\n",
    "core/Protocol.cpp": "#include \"Protocol.h\"\n#include \"core/Protocol.h\"\n",
    "core/Wire.ice": "module Wire {};\n",
    "util/Log.h": "#pragma once\n",
    "app/Session.cpp": "#include \"core/Protocol.h\"\n#include \"Wire.h\"\n#include <vector>\n",
    "lib/src/a/A.c": "#include \"lib/src/b/B.h\"\n",
    "lib/src/b/B.h": "#include \"../a/A.h\"\n",
    "lib/src/a/A.h": "\n",
}
TABLE = "# comment\napp: core util\ncore: util  # trailing comment\nlib/**:\n"


class CheckLayersCases(unittest.TestCase):
    def run_check(self, extra_files=None, table=TABLE, arguments=()):
        root = tempfile.mkdtemp(prefix="check-layers-")
        self.addCleanup(shutil.rmtree, root)
        files = dict(BASE)
        files.update(extra_files or {})
        files["docs/layers.txt"] = table
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as handle:
                handle.write(text)
        out = io.StringIO()
        with redirect_stdout(out):
            status = check_layers.main(["--root", root] + list(arguments))
        return status, out.getvalue()

    def forbidden_lines(self, output):
        return [line for line in output.splitlines() if "may not include" in line]

    def test_table_of_trees(self):
        # name, files added to the base tree, the forbidden includes reported (file:line)
        cases = [
            ("the base tree keeps its layers", {}, []),
            ("the layer below includes the application",
             {"core/Back.cpp": "#include \"util/Log.h\"\n\n#include \"app/Session.h\"\n",
              "app/Session.h": "\n"}, ["core/Back.cpp:3"]),
            ("an include beside the file is its own folder's", {"util/Other.cpp": "#include \"Log.h\"\n"}, []),
            ("a fake in testing/ counts as its folder",
             {"util/testing/FakeClock.h": "#include \"core/Protocol.h\"\n"}, ["util/testing/FakeClock.h:1"]),
            ("a fake's own folder below testing/ too",
             {"util/testing/plugins/P.cpp": "#include \"util/Log.h\"\n"}, []),
            ("tests are not checked", {"util/tests/LogTest.cpp": "#include \"app/Session.cpp\"\n"}, []),
            ("a generated Slice header is its .ice file's folder's",
             {"util/Wire2.cpp": "  #  include \"Wire.h\"\n"}, ["util/Wire2.cpp:1"]),
            ("a unit of folders includes itself freely, not others",
             {"lib/src/c/C.c": "#include \"lib/src/a/A.h\"\n#include \"util/Log.h\"\n"}, ["lib/src/c/C.c:2"]),
            ("an include of no file of the tree is no edge", {"util/Sys.cpp": "#include \"zlib.h\"\n"}, []),
            ("a bare name from an exported include directory is that directory's",
             {"transport/include/vessaSocket.h": "\n", "util/Stats.cpp": "#include \"vessaSocket.h\"\n"},
             ["util/Stats.cpp:1"]),
        ]
        for name, extra, expected in cases:
            with self.subTest(name):
                status, output = self.run_check(extra)
                reported = [line.split(": ")[0] for line in self.forbidden_lines(output)]
                self.assertEqual(reported, expected, output)
                self.assertEqual(status, 1 if expected else 0, output)

    def test_report_names_the_include_and_the_table(self):
        status, output = self.run_check({"util/Up.h": "#include \"app/Session.cpp\"\n"})
        self.assertEqual(status, 1)
        self.assertIn("util/Up.h:1: #include \"app/Session.cpp\": util may not include app (docs/layers.txt)",
                      output)

    def test_unused_allowance_is_a_note_only(self):
        status, output = self.run_check(table=TABLE + "util: app\n")
        self.assertEqual(status, 0, output)
        self.assertIn("note: util -> app is allowed but no include uses it", output)
        self.assertIn("1 pairs of folders include each other", output)

    def test_pairs_and_edges_of_the_tree(self):
        extra = {"util/Up.h": "#include \"app/Session.cpp\"\n", "app/Log.cpp": "#include \"util/Log.h\"\n"}
        status, output = self.run_check(extra, arguments=["--pairs"])
        self.assertEqual(status, 0)
        self.assertEqual(output.splitlines(), ["app <-> util", "1 pairs of folders include each other"])
        status, output = self.run_check(extra, arguments=["--edges"])
        self.assertEqual(output.splitlines(), ["app: core util", "core: util", "util: app"])

    def test_the_bound_on_pairs_refuses_a_pair_allowed_back(self):
        # name, table added to the base one, exit status, text the output holds
        cases = [
            ("no pair within the bound", "two-way-pairs-at-most: 0\n", 0, "0 pairs"),
            ("a reverse edge allowed over the bound", "util: app\ntwo-way-pairs-at-most: 0\n", 1,
             "more than two-way-pairs-at-most: 0"),
            ("the same pair within a raised bound", "util: app\ntwo-way-pairs-at-most: 1\n", 0, "1 pairs"),
            ("a bound that is no number", "two-way-pairs-at-most: few\n", 1, "takes a number"),
        ]
        for name, extra_table, expected_status, text in cases:
            with self.subTest(name):
                status, output = self.run_check(table=TABLE + extra_table)
                self.assertEqual(status, expected_status, output)
                self.assertIn(text, output)

    def test_the_tree_table_refuses_the_video_libraries_cycles(self):
        # name, the planted file and what it includes, the folders reported (from, to). Each include
        # would make a lower video library name a higher one again, which then links only when the
        # libraries are listed twice.
        kinetra = "Extensions/Kinetra/"
        cases = [
            ("the framework names a built-in image processor", kinetra + "VideoComponents/Planted.cpp",
             kinetra + "ImageProcessors/SoftwareResizer.h", ("VideoComponents", "ImageProcessors")),
            ("the framework names the built-in set's maker", kinetra + "VideoComponents/Planted.cpp",
             kinetra + "DecodePipeline/BuiltInDecoders.h", ("VideoComponents", "DecodePipeline")),
            ("the framework names the library's top", kinetra + "VideoComponents/Planted.cpp",
             kinetra + "VideoProtocol/Kinetra.h", ("VideoComponents", "VideoProtocol")),
            ("the decode pipeline names the pipeline builder", kinetra + "DecodePipeline/Planted.cpp",
             kinetra + "Pipeline/VideoPipelineBuilder.h", ("DecodePipeline", "Pipeline")),
        ]
        with open(os.path.join(ROOT, "docs", "layers.txt")) as handle:
            table = handle.read()
        for name, planted, included, (source, target) in cases:
            with self.subTest(name):
                status, output = self.run_check({planted: "#include \"%s\"\n" % included, included: "\n"},
                                                table=table)
                reported = self.forbidden_lines(output)
                self.assertEqual(status, 1, reported)
                self.assertIn("%s:1: #include \"%s\": %s%s may not include %s%s (docs/layers.txt)"
                              % (planted, included, kinetra, source, kinetra, target), reported)

    def test_a_bad_table_is_refused(self):
        status, output = self.run_check(table="app core\n")
        self.assertEqual(status, 1)
        self.assertIn("docs/layers.txt:1: expected", output)


if __name__ == "__main__":
    unittest.main()
