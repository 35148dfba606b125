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
A step of a road (a line under a document's "## Roads" heading) says which function does what:
there `A::f`, where A is a class or struct of the tree and f a lower-case name, must be a function
of A itself, declared in A's body (a signal, a slot, an inline member) or defined as `A::f(...)`;
a function A inherits, another class's function, a data member or a name found only in a comment
or a log text is refused.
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
CODE_EXTENSIONS = (".h", ".hpp", ".c", ".cc", ".cpp", ".mm", ".inc")
# Comments and string or character literals, which name functions without being code.
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.DOTALL)
CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+(?:[A-Za-z_]\w*\s+)*?([A-Za-z_]\w*)\s*(?:final\s*)?(?::[^{};]*)?\{")
DEFINITION = re.compile(r"\b([A-Za-z_]\w*)\s*::\s*(~?[A-Za-z_]\w*)\s*\(")
PARENTHESES = re.compile(r"\([^()]*\)")
# A parenthesis, once its content is gone, stands as this mark.
GROUP = "\x01"
DECLARED_FUNCTION = re.compile(r"(~?\b[A-Za-z_]\w*)\s*" + GROUP)
ROADS_HEADING = "## Roads"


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
        self.classes = set()  # classes and structs with a body in the tree
        self.functions = set()  # "A::f" for each function f declared in A's body or defined as A::f(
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
        if path.endswith(CODE_EXTENSIONS):
            self._read_code(NOT_CODE.sub(lambda m: " " if m.group(0).startswith("/") else '""', text))

    def _read_code(self, code):
        for owner, member in DEFINITION.findall(code):
            self.functions.add(owner + "::" + member)
        for head in CLASS_HEAD.finditer(code):
            owner = head.group(1)
            self.classes.add(owner)
            for member in DECLARED_FUNCTION.findall(class_scope(code, head.end())):
                self.functions.add(owner + "::" + member)

    def is_function_of(self, owner, member):
        """False when the owner is a class of the tree that has no function of that name."""
        return owner not in self.classes or owner + "::" + member in self.functions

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


def class_scope(code, start):
    """The text of a class body that begins at start, only at the body's own level (nested bodies,
    inline functions' bodies and every parenthesis' content left out): what it declares."""
    depth = 1
    kept = []
    for position in range(start, len(code)):
        char = code[position]
        if char == "{":
            depth += 1
        elif char == "}":
            depth -= 1
            if depth == 0:
                break
        elif depth == 1:
            kept.append(char)
    scope = "".join(kept)
    previous = None
    while previous != scope:
        previous, scope = scope, PARENTHESES.sub(GROUP, scope)
    return scope


def road_step_function(tree, name):
    """For a qualified name on a road: whether it names a function of its owner (True when the
    rule does not apply: no owner class of the tree, or a member that is no lower-case name)."""
    parts = name.split("::")
    if len(parts) < 2:
        return True
    owner, member = parts[-2], parts[-1]
    if not re.match(r"^~?[a-z]", member):
        return True
    return tree.is_function_of(owner, member)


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
    """(line number, backticked text, on a road) of every backticked text outside fenced code
    blocks; on a road when it stands under the document's "## Roads" heading."""
    fenced = False
    roads = False
    for number, line in enumerate(text.splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            continue
        if line.startswith("## "):
            roads = line.strip() == ROADS_HEADING
        for match in BACKTICKED.finditer(line):
            yield number, match.group(1), roads


def check_text(tree, text, document, base):
    """The missing names of one document: a list of (line, kind, text)."""
    missing = []
    checked = 0
    for number, span, on_road in names_in(text):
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
        elif on_road and not road_step_function(tree, name):
            missing.append((number, "function", span))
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
            if kind == "function":
                print("%s:%d: road step `%s` is not a function of its class" % (relative, number, span))
            else:
                print("%s:%d: %s `%s` is not in the tree" % (relative, number, kind, span))
        failures += len(missing)
    print("%d documents, %d names checked, %d not found" % (len(documents), total, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
