#!/usr/bin/env python3
"""Marks the sources that break a unity build, read from a ninja log, to be compiled alone.

A unity build compiles a target's sources a few at a time as one unit, so two sources that each
define the same file-local name (a helper in an anonymous namespace, a static constant) clash.
Each source that a failed unity unit reports an error in is added to its folder's list of
sources kept out of unity units (SKIP_UNITY_BUILD_INCLUSION), in the CMakeLists.txt that owns it.

  ninja -C build/asan -k 0 2>&1 | tee /tmp/build.log
  python3 scripts/unity-clashes.py /tmp/build.log
  (configure again, build again; repeat until no unity unit fails)

A source that one folder adds to another folder's target (target_sources) needs the property set
with TARGET_DIRECTORY <target> by hand: properties belong to the folder that made the target.
"""
import collections
import os
import re
import sys

MARKER = "# Compiled alone in a unity build: these repeat file-local names of other sources in their target."
BLOCK = re.compile(re.escape(MARKER) + r"\nset_source_files_properties\((.*?)\n  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON\)", re.S)


def failing_sources(log, root):
    found, unit = set(), False
    for line in log:
        if line.startswith("FAILED: "):
            unit = "/Unity/unity_" in line
            continue
        match = re.match(r"^(/[^:]+):\d+:\d+: error:", line)
        if unit and match:
            path = os.path.relpath(match.group(1), root)
            # Generated sources and C sources are kept out of unity units by the build itself.
            if not path.startswith("build/") and not path.endswith(".c"):
                found.add(path)
    return sorted(found)


def owning_folder(root, path):
    folder = os.path.dirname(path)
    while (not os.path.exists(os.path.join(root, folder, "CMakeLists.txt"))
           or os.path.basename(folder) in ("tests", "testing")):
        folder = os.path.dirname(folder)
    return folder


def mark(root, sources):
    by_folder = collections.defaultdict(list)
    for path in sources:
        folder = owning_folder(root, path)
        by_folder[folder].append(os.path.relpath(path, folder))
    for folder, names in by_folder.items():
        cmake = os.path.join(root, folder, "CMakeLists.txt")
        with open(cmake) as f:
            text = f.read()
        block = BLOCK.search(text)
        if block:
            names = sorted(set(block.group(1).split()) | set(names))
            text = text.replace(block.group(0), MARKER + "\nset_source_files_properties(" + "\n  ".join(names)
                                + "\n  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)")
        else:
            text = (text.rstrip("\n") + "\n\n" + MARKER + "\nset_source_files_properties("
                    + "\n  ".join(sorted(names)) + "\n  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)\n")
        with open(cmake, "w") as f:
            f.write(text)
        print(cmake + ": " + " ".join(names))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(sys.argv[1], errors="replace") as log:
        sources = failing_sources(log, root)
    if not sources:
        print("no unity unit failed")
        return
    mark(root, sources)


if __name__ == "__main__":
    main()
