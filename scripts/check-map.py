#!/usr/bin/env python3
"""Checks that the map (docs/architecture.md) and every folder README name only what exists.

Every name in single backticks is looked up in the tree:
  - a path (it holds a "/" or ends in a file extension) must exist, from the top of the tree or from
    the document's own folder; a path without extension may name a file by its stem, "*" is a
    wildcard, and a bare file name ("ReceiverService.h") may lie anywhere in the tree;
  - a qualified name ("ReceiverService::frameLoop", "Crestal::CrestalRegistry") must be written so
    in a source, or its last part must appear in a source that declares the part before it (a
    class, struct, enum or namespace), for members defined inside their class;
  - a plain identifier ("vessaGetStats", "receiverSession") must be a word of some source, CMake
    file or script.
Paths under build/ and artefacts/ are what a build or a test run makes, and are not looked for.
Anything else in backticks (settings, options, texts with spaces or dots) is no name and is left
alone. Fenced code blocks are skipped. Each name that is not found is printed with its document
and line, and the exit status is 1.

Usage: check-map.py [--root DIR] [FILE...]   (no FILE: the pages of docs/, the map among them, and
every README below DIR except the top-level one).
"""
import argparse
import fnmatch
import os
import re
import sys

SKIP_DIRS = {".git", "build", "node_modules", "__pycache__"}
SOURCE_EXTENSIONS = (".h", ".hpp", ".c", ".cc", ".cpp", ".mm", ".inc", ".ice", ".cmake", ".sh", ".py", ".map",
                     ".supp", ".txt")
FILE_EXTENSIONS = SOURCE_EXTENSIONS + (".md", ".json", ".xml", ".png", ".qrc", ".ui", ".in", ".yml", ".yaml")

BUILD_OUTPUTS = ("build/", "artefacts/")
IDENTIFIER = r"~?[A-Za-z_]\w*"
TEMPLATE_ARGS = re.compile(r"<[^<>]*>")
CALL_ARGS = re.compile(r"\([^()]*\)$")
NAME = re.compile(r"^%s(::%s)*$" % (IDENTIFIER, IDENTIFIER))
QUALIFIED_IN_SOURCE = re.compile(r"\b[A-Za-z_]\w*(?:\s*::\s*~?[A-Za-z_]\w*)+")
DECLARATION = re.compile(r"\b(?:class|struct|namespace|enum(?:\s+class)?|union)\s+([A-Za-z_]\w*)")
WORD = re.compile(r"[A-Za-z_]\w*")
BACKTICKED = re.compile(r"(?<!`)`([^`\n]+)`(?!`)")


def skipped(folder):
    """Folders that are no part of the sources: version control and build trees."""
    return folder in SKIP_DIRS or folder.startswith(("build-", "build_"))


class Tree:
    """Every file of the tree, and the words, qualified names and declarations of its sources."""

    def __init__(self, root):
        self.root = root
        self.paths = set()
        self.directories = set()
        self.basenames = set()
        self.words = set()
        self.qualified = set()
        self.declaring = {}  # declared name -> set of file indexes
        self.file_words = []
        for folder, subfolders, files in os.walk(root):
            subfolders[:] = [d for d in subfolders if not skipped(d)]
            relative_folder = os.path.relpath(folder, root)
            if relative_folder != ".":
                self.directories.add(relative_folder.replace(os.sep, "/"))
            for name in files:
                relative = os.path.normpath(os.path.join(relative_folder, name)).replace(os.sep, "/")
                self.paths.add(relative)
                self.basenames.add(name)
                if name.endswith(SOURCE_EXTENSIONS) or name == "CMakeLists.txt":
                    self._read(os.path.join(folder, name))

    def _read(self, path):
        try:
            with open(path, encoding="utf-8", errors="replace") as handle:
                text = handle.read()
        except OSError:
            return
        words = set(WORD.findall(text))
        self.words |= words
        index = len(self.file_words)
        self.file_words.append(words)
        for match in QUALIFIED_IN_SOURCE.finditer(text):
            parts = [p.strip() for p in match.group(0).split("::")]
            for first in range(len(parts) - 1):
                for last in range(first + 2, len(parts) + 1):
                    self.qualified.add("::".join(parts[first:last]))
        for name in DECLARATION.findall(text):
            self.declaring.setdefault(name, set()).add(index)

    def has_path(self, path, base):
        path = path.rstrip("/")
        candidates = [path]
        if base:
            candidates.append(os.path.normpath(os.path.join(base, path)).replace(os.sep, "/"))
        for candidate in candidates:
            if any(ch in candidate for ch in "*?["):
                if fnmatch.filter(self.paths, candidate) or fnmatch.filter(self.directories, candidate):
                    return True
                continue
            if candidate in self.paths or candidate in self.directories:
                return True
            # A file named by its stem ("testing/LegacyLoopback").
            folder, _, stem = candidate.rpartition("/")
            if "." not in stem and any(p.startswith(candidate + ".") and "/" not in p[len(candidate):]
                                       for p in self.paths_in(folder)):
                return True
        if "/" not in path:
            if any(ch in path for ch in "*?["):
                return bool(fnmatch.filter(self.basenames, path))
            return path in self.basenames
        return False

    def paths_in(self, folder):
        prefix = folder + "/" if folder else ""
        return [p for p in self.paths if p.startswith(prefix)]

    def has_name(self, name):
        parts = name.split("::")
        if len(parts) == 1:
            if "*" in name:
                return bool(fnmatch.filter(self.words, name))
            return name.lstrip("~") in self.words
        if name in self.qualified:
            return True
        # Each step of the chain: written so somewhere, or a member declared in its owner's file.
        for owner, member in zip(parts, parts[1:]):
            if owner + "::" + member in self.qualified:
                continue
            files = self.declaring.get(owner, set())
            if not any(member.lstrip("~") in self.file_words[i] for i in files):
                return False
        return True


def looks_like_path(text):
    if " " in text or text.startswith(("-", "$", "\"", "'")) or "=" in text or "::" in text:
        return False
    if "/" in text:
        return bool(re.match(r"^[\w.*?\[\]/+-]+$", text)) and not text.startswith("//")
    return text.endswith(FILE_EXTENSIONS) and bool(re.match(r"^[\w.*-]+$", text))


def as_name(text):
    """The code name a backticked text is, or None when it is none."""
    text = text.strip()
    if text.endswith("()"):
        text = text[:-2]
    text = CALL_ARGS.sub("", text)
    previous = None
    while previous != text:
        previous, text = text, TEMPLATE_ARGS.sub("", text)
    text = text.replace(" ", "") if "::" in text else text
    if NAME.match(text) or re.match(r"^[A-Za-z_][\w]*\*$", text) or re.match(r"^[A-Za-z_]\w*\*\w*$", text):
        return text
    return None


def names_in(text):
    """(line number, backticked text) of every backticked text outside fenced code blocks."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            continue
        for match in BACKTICKED.finditer(line):
            yield number, match.group(1)


def check_text(tree, text, document, base):
    """The missing names of one document: a list of (line, kind, text)."""
    missing = []
    checked = 0
    for number, span in names_in(text):
        if looks_like_path(span):
            if span.startswith(BUILD_OUTPUTS):
                continue
            checked += 1
            if not tree.has_path(span, base):
                missing.append((number, "path", span))
            continue
        name = as_name(span)
        if name is None:
            continue
        checked += 1
        if not tree.has_name(name):
            missing.append((number, "name", span))
    return missing, checked


def default_documents(root):
    docs = os.path.join(root, "docs")
    documents = [os.path.join(docs, name) for name in os.listdir(docs) if name.endswith(".md")]
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = [d for d in subfolders if not skipped(d)]
        if "README.md" in files and os.path.abspath(folder) != os.path.abspath(root):
            documents.append(os.path.join(folder, "README.md"))
    return sorted(documents)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("documents", nargs="*")
    arguments = parser.parse_args(argv)
    root = os.path.abspath(arguments.root)
    tree = Tree(root)
    documents = arguments.documents or default_documents(root)
    failures = 0
    total = 0
    for document in documents:
        with open(document, encoding="utf-8") as handle:
            text = handle.read()
        relative = os.path.relpath(os.path.abspath(document), root).replace(os.sep, "/")
        base = os.path.dirname(relative) if not relative.startswith("..") else ""
        missing, checked = check_text(tree, text, relative, base)
        total += checked
        for number, kind, span in missing:
            print("%s:%d: %s `%s` is not in the tree" % (relative, number, kind, span))
        failures += len(missing)
    print("%d documents, %d names checked, %d not found" % (len(documents), total, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
