#!/usr/bin/env python3
"""Checks that no folder includes a header of a folder that the dependency table does not allow.

Every `#include "..."` of every source (tests, fuzz targets, benchmarks and scripts excepted; a
folder's testing/ fakes count as the folder) is resolved to the file it names: from the top of the
tree, from the including file's folder, from a folder a target exports as its include directory
("vessaSocket.h" from transport/include), or, for a header Slice generates ("ISenderIntf.h"), to
the folder of its .ice file. An include of another folder's file is an edge from the including
file's folder to that folder. The table (docs/layers.txt) lists, for each folder, the folders it
may include:

    receiver/commands: crestal receiver/connection receiver/session utilities/Log

An edge the table does not hold is printed with its file and line, and the exit status is 1.
A folder missing from the table may include nothing outside itself. Entries of the table that no
include uses any more are named as a note, so that the table can be kept tight. The line
"two-way-pairs-at-most: N" bounds the pairs of folders the table lets include each other, so that
a cut pair is not allowed back by adding its reverse edge.

Usage: check-layers.py [--root DIR] [--table FILE] [--edges] [--pairs]
  --edges  print the edges of the tree, one folder a line in the table's own form, and exit
  --pairs  print the pairs of folders that include each other in the table, and their count
"""
import argparse
import os
import re
import sys

SKIP_DIRS = {".git", "build", "node_modules", "__pycache__", "tests", "fuzz"}
SKIP_TOP = {"tests", "bench", "scripts", "docs", "cmake", "artefacts"}
SOURCES = (".h", ".hpp", ".c", ".cc", ".cpp", ".mm", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
FAKES = "testing"
# Folders a target exports as an include directory of their own (transport's vessaSocketHeaders),
# whose headers the code includes by bare name ("vessaSocket.h").
EXPORTED_INCLUDE_DIRS = ("transport/include",)
PAIRS_BOUND = "two-way-pairs-at-most"


def skipped(folder):
    return folder in SKIP_DIRS or folder.startswith(("build-", "build_"))


def folder_of(relative_file):
    """The folder a file belongs to: its own, with a testing/ of fakes (and what is below it) counted
    as the folder that holds it."""
    parts = relative_file.split("/")[:-1]
    if FAKES in parts:
        parts = parts[:parts.index(FAKES)]
    return "/".join(parts) if parts else "."


class Units:
    """Which unit of the table a folder is: the deepest "unit/**" above it, else the folder itself."""

    def __init__(self, grouped=()):
        self.grouped = sorted(grouped, key=len, reverse=True)
        self.named = set()
        self.pairs_bound = None

    def of(self, folder):
        if folder in self.named:
            return folder
        for unit in self.grouped:
            if folder == unit or folder.startswith(unit + "/"):
                return unit
        return folder


class Tree:
    """The sources of the tree and where each generated Slice header comes from."""

    def __init__(self, root):
        self.root = root
        self.sources = []
        self.files = set()
        self.slice_folders = {}  # "ISenderIntf.h" -> folders of ISenderIntf.ice
        for folder, subfolders, files in os.walk(root):
            relative_folder = os.path.relpath(folder, root).replace(os.sep, "/")
            top = relative_folder.split("/")[0]
            subfolders[:] = sorted(d for d in subfolders
                                   if not skipped(d) and not (relative_folder == "." and d in SKIP_TOP))
            for name in sorted(files):
                relative = name if relative_folder == "." else relative_folder + "/" + name
                self.files.add(relative)
                if name.endswith(".ice"):
                    self.slice_folders.setdefault(name[:-4] + ".h", set()).add(folder_of(relative))
                elif name.endswith(SOURCES) and top != ".":
                    self.sources.append(relative)

    def resolve(self, source, included):
        """The folder of the file an include names, or None when it is none of the tree's."""
        if included in self.files:
            return folder_of(included)
        beside = os.path.normpath(os.path.join(os.path.dirname(source), included)).replace(os.sep, "/")
        if beside in self.files:
            return folder_of(beside)
        for exported in EXPORTED_INCLUDE_DIRS:
            if exported + "/" + included in self.files:
                return exported
        folders = self.slice_folders.get(os.path.basename(included))
        if folders:
            return sorted(folders)[0]
        return None

    def edges(self):
        """(from folder, to folder, source, line number, included text) of every cross-folder include."""
        for source in self.sources:
            own = folder_of(source)
            try:
                with open(os.path.join(self.root, source), encoding="utf-8", errors="replace") as handle:
                    lines = handle.readlines()
            except OSError:
                continue
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = self.resolve(source, match.group(1))
                if target is not None and target != own:
                    yield own, target, source, number, match.group(1)


def read_table(path):
    """The units of the table and {unit: set of units it may include}, from its lines
    "unit: unit unit ..."; a unit written "folder/**" holds the folder and every folder below it
    that is no unit of its own."""
    table = {}
    grouped = []
    bound = None
    with open(path, encoding="utf-8") as handle:
        for number, line in enumerate(handle, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            unit, colon, rest = line.partition(":")
            unit = unit.strip()
            if not colon or not unit:
                raise ValueError("%s:%d: expected \"folder: folders it may include\"" % (path, number))
            if unit == PAIRS_BOUND:
                if not rest.strip().isdigit():
                    raise ValueError("%s:%d: %s takes a number" % (path, number, PAIRS_BOUND))
                bound = int(rest)
                continue
            if unit.endswith("/**"):
                unit = unit[:-3]
                grouped.append(unit)
            table.setdefault(unit, set()).update(rest.split())
    units = Units(grouped)
    units.named = set(table) - set(grouped)
    units.pairs_bound = bound
    return units, table


def unit_edges(tree, units):
    """(from unit, to unit, source, line, included text) of every include from one unit into another."""
    for own, target, source, number, included in tree.edges():
        own, target = units.of(own), units.of(target)
        if own != target:
            yield own, target, source, number, included


def two_way_pairs(table):
    return sorted((a, b) for a, deps in table.items() for b in deps if a < b and a in table.get(b, ()))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--root", default=os.path.join(here, ".."))
    parser.add_argument("--table")
    parser.add_argument("--edges", action="store_true")
    parser.add_argument("--pairs", action="store_true")
    arguments = parser.parse_args(argv)
    root = os.path.abspath(arguments.root)
    table_path = arguments.table or os.path.join(root, "docs", "layers.txt")
    try:
        units, table = read_table(table_path)
    except (OSError, ValueError) as error:
        print("check-layers: %s" % error)
        return 1
    tree = Tree(root)

    if arguments.edges or arguments.pairs:
        found = {}
        for own, target, _, _, _ in unit_edges(tree, units):
            found.setdefault(own, set()).add(target)
        if arguments.edges:
            for unit in sorted(found):
                print("%s%s: %s" % (unit, "/**" if unit in units.grouped else "", " ".join(sorted(found[unit]))))
        else:
            pairs = two_way_pairs(found)
            for a, b in pairs:
                print("%s <-> %s" % (a, b))
            print("%d pairs of folders include each other" % len(pairs))
        return 0

    forbidden = 0
    used = set()
    for own, target, source, number, included in unit_edges(tree, units):
        if target in table.get(own, ()):
            used.add((own, target))
            continue
        forbidden += 1
        print("%s:%d: #include \"%s\": %s may not include %s (%s)"
              % (source, number, included, own, target, os.path.relpath(table_path, root)))
    for a, b in sorted((a, b) for a, deps in table.items() for b in deps if (a, b) not in used):
        print("note: %s -> %s is allowed but no include uses it" % (a, b))
    pairs = len(two_way_pairs(table))
    over = units.pairs_bound is not None and pairs > units.pairs_bound
    if over:
        print("%s: the table lets %d pairs of folders include each other, more than %s: %d"
              % (os.path.relpath(table_path, root), pairs, PAIRS_BOUND, units.pairs_bound))
    print("%d sources, %d forbidden includes, %d pairs of folders include each other"
          % (len(tree.sources), forbidden, pairs))
    return 1 if forbidden or over else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
