#!/usr/bin/env python3
"""Checks that no log line names a function other than the one it is written in.

The LOG_* macros (utilities/Log/LogStream.h) stamp every line with the qualified name of the
function it comes from. A message that begins with a hand-typed "Class::method" of its own
("Class::method - ", "Class::method: ", "Class::method(): ") repeats that name, and goes stale
when code is moved or renamed: the reader is sent to the wrong place. Each such prefix is compared
with the function the statement is in, on their last two parts ("Class::method"; a constructor or
destructor names itself), and every one that differs is printed with its file and line.

The enclosing function is found as the tree's .clang-format lays it out: a definition's "{" stands
alone at column 0, and its signature starts at the nearest line above that begins at column 0. A
lambda's lines belong to the function that holds it. In a header, members defined inside their
class are indented: there the nearest "{"-ending line above that names a function is taken, with
the class it is inside.

Texts that are kept exactly as written elsewhere (the product's documentation quotes them) are
listed in the allow-list (scripts/log-prefixes-allowed.txt), one a line: the file, ": " and the
message's first string literal in double quotes, exactly as in the source, then "#" and the reason.
A statement in that file whose first literal is the listed one is not reported; an entry that
matches no stale statement is reported, so the list does not outlive what it excuses.

Usage: check-log-prefixes.py [--root DIR] [--allow FILE] [--list] [FILE...]
  (no FILE: every C and C++ source below DIR, build/ and .git/ left out). --list prints every
  hand-typed prefix found, stale or not, with counts.
"""
import argparse
import os
import re
import sys

SKIP_DIRS = {".git", "build", "node_modules", "__pycache__", "_deps"}
SOURCE_EXTENSIONS = (".h", ".hpp", ".c", ".cc", ".cpp", ".mm", ".inc")
LOG_CALL = re.compile(r"\bLOG_(?:FATAL|ERROR|WARN|INFO|DEBUG)\s*\(\s*L?\"")
# The hand-typed prefix: a qualified name, then "()", " - ", ":" or the end of the literal.
PREFIX = re.compile(r"^((?:[A-Za-z_]\w*::)+~?[A-Za-z_]\w*|(?:[A-Za-z_]\w*::)+)(?=\(\)|\s*[-:]|\s|\"|$)")
IDENTIFIER_BEFORE_PAREN = re.compile(r"((?:[A-Za-z_]\w*\s*::\s*)*~?(?:operator\s*\S+?|[A-Za-z_]\w*))\s*\($")
TEMPLATE_ARGS = re.compile(r"<[^<>]*>")
CLASS_HEAD = re.compile(r"^\s*(?:template\s*<.*>\s*)?(?:class|struct)\s+(?:\w+\s+)?([A-Za-z_]\w*)\b[^;]*$")
CONTROL_WORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "static_assert"}


def strip_comments_keep_lines(text):
    """Blanks out comments (keeping line breaks and string literals) so braces in them do not count."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == "/" and i + 1 < n and text[i + 1] == "/":
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif c == "/" and i + 1 < n and text[i + 1] == "*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def function_name(signature):
    """The qualified name a definition's signature declares: the name before its parameter list."""
    text = signature
    while True:
        reduced = TEMPLATE_ARGS.sub("", text)
        if reduced == text:
            break
        text = reduced
    depth = 0
    for i, c in enumerate(text):
        if c == "(":
            m = IDENTIFIER_BEFORE_PAREN.search(text[:i + 1])
            if m and depth == 0:
                name = re.sub(r"\s+", "", m.group(1))
                if name.split("::")[-1] not in CONTROL_WORDS:
                    return name
            depth += 1
        elif c == ")":
            depth -= 1
    return None


def last_two(name):
    parts = [p for p in name.split("::") if p]
    return "::".join(parts[-2:])


def enclosing_functions(lines):
    """For each line (0-based), the name of the function whose body holds it, or None."""
    result = [None] * len(lines)
    i = 0
    current = None
    depth = 0
    for index, line in enumerate(lines):
        if current is None:
            if line.rstrip() == "{":
                start = index - 1
                while start >= 0 and (not lines[start] or lines[start][0] in " \t"):
                    start -= 1
                if start >= 0:
                    signature = " ".join(l.strip() for l in lines[start:index])
                    if not re.match(r"^\s*(namespace|class|struct|enum|union|extern)\b", signature) \
                            and "=" not in signature.split("(")[0]:
                        current = function_name(signature)
                        depth = 0
            if current is None:
                continue
        depth += line.count("{") - line.count("}")
        result[index] = current
        if depth <= 0 and index > 0:
            current = None
        i += 1
    return result


def inline_functions(lines, result):
    """Fills in members defined inside their class (headers and local classes): indented bodies."""
    stack = []  # (kind, name, depth at open)
    depth = 0
    for index, line in enumerate(lines):
        stripped = line.strip()
        opens = line.count("{")
        closes = line.count("}")
        if opens > closes and result[index] is None:
            kind = None
            m = CLASS_HEAD.match(line) if stripped.endswith("{") else None
            if m and "(" not in line:
                kind, name = "class", m.group(1)
            else:
                # The signature may run over the lines above this one up to a ";", "{" or "}".
                start = index
                while start > 0 and not re.search(r"[;{}]\s*$|^\s*(public|private|protected):\s*$|^\s*#",
                                                  lines[start - 1]):
                    start -= 1
                signature = " ".join(l.strip() for l in lines[start:index + 1])
                signature = signature[:signature.rfind("{")] if "{" in signature else signature
                name = function_name(signature) if "(" in signature else None
                in_function = any(k == "function" for k, _, _ in stack)
                if name and not in_function:
                    kind = "function"
                    if "::" not in name:
                        classes = [n for k, n, _ in stack if k == "class"]
                        if classes:
                            name = classes[-1] + "::" + name
            stack.append((kind, name if kind else None, depth))
            depth += opens - closes
            # One stack entry per net opening brace beyond the first.
            for _ in range(opens - closes - 1):
                stack.append((None, None, depth))
        elif closes > opens:
            depth += opens - closes
            for _ in range(closes - opens):
                if stack:
                    stack.pop()
        if result[index] is None:
            functions = [n for k, n, _ in stack if k == "function"]
            if functions:
                result[index] = functions[0]


def read_allow_list(path):
    allowed = set()
    if not path or not os.path.exists(path):
        return allowed
    entry = re.compile(r'^(\S+): "(.*)"\s*#.*$')
    with open(path, encoding="utf-8") as handle:
        for number, raw in enumerate(handle, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            match = entry.match(line)
            if not match:
                print("%s:%d: not an allow-list entry (file: \"literal\"  # reason)" % (path, number))
                sys.exit(2)
            allowed.add((match.group(1), match.group(2)))
    return allowed


def first_literal(text, start):
    """The source text of the string literal that opens at start (just after its quote)."""
    end = start
    while end < len(text) and text[end] != '"' and text[end] != "\n":
        end += 2 if text[end] == "\\" else 1
    return text[start:end]


def scan_file(path, relative):
    """Yields (line number, prefix, enclosing function or None, the message's first literal) for each
    hand-typed log prefix."""
    try:
        with open(path, encoding="utf-8", errors="replace") as handle:
            text = handle.read()
    except OSError:
        return
    if "LOG_" not in text:
        return
    clean = strip_comments_keep_lines(text)
    lines = clean.split("\n")
    enclosing = enclosing_functions(lines)
    inline_functions(lines, enclosing)
    line_starts = [0]
    for line in lines:
        line_starts.append(line_starts[-1] + len(line) + 1)
    for match in LOG_CALL.finditer(clean):
        literal = clean[match.end():match.end() + 200]
        prefix = PREFIX.match(literal)
        if not prefix or prefix.group(1).endswith("Exception"):
            # "Ice::SocketException: ..." names what was caught, not where.
            continue
        line_number = max(i for i, start in enumerate(line_starts) if start <= match.start())
        yield line_number + 1, prefix.group(1), enclosing[line_number], first_literal(clean, match.end())


def walk(root):
    for directory, subdirs, files in os.walk(root):
        subdirs[:] = sorted(d for d in subdirs if d not in SKIP_DIRS)
        for name in sorted(files):
            if name.endswith(SOURCE_EXTENSIONS):
                yield os.path.join(directory, name)


def is_stale(prefix, function):
    if function is None:
        return True
    wanted = last_two(function)
    if prefix.endswith("::"):
        # "Class::" << name: only the class can be compared.
        parts = wanted.split("::")
        return len(parts) < 2 or parts[0] != prefix[:-2].split("::")[-1]
    return last_two(prefix) != wanted


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--allow", default=None, help="allow-list (default: scripts/log-prefixes-allowed.txt)")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    allow_path = args.allow if args.allow is not None else os.path.join(root, "scripts", "log-prefixes-allowed.txt")
    allowed = read_allow_list(allow_path)
    files = [os.path.abspath(f) for f in args.files] if args.files else list(walk(root))
    found = stale = allowed_count = 0
    used = set()
    for path in files:
        relative = os.path.relpath(path, root)
        for line, prefix, function, literal in scan_file(path, relative):
            found += 1
            if not is_stale(prefix, function):
                if args.list:
                    print("%s:%d: ok %s" % (relative, line, prefix))
                continue
            if (relative, literal) in allowed:
                used.add((relative, literal))
                allowed_count += 1
                if args.list:
                    print("%s:%d: allowed %s" % (relative, line, prefix))
                continue
            stale += 1
            print("%s:%d: log prefix \"%s\" names another function than %s: \"%s\"" %
                  (relative, line, prefix, function or "(no enclosing function found)", literal))
    # An entry nothing matches any more (the statement was mended or moved) would let a later stale
    # prefix of the same text pass unseen; only a check of the whole tree can tell.
    unused = sorted(allowed - used) if not args.files else []
    for relative, literal in unused:
        print("%s: allow-list entry \"%s\" matches no stale prefix; remove it" % (relative, literal))
    if args.list or stale or unused:
        print("hand-typed prefixes: %d, stale: %d, allowed as quoted: %d" % (found, stale, allowed_count))
    return 1 if stale or unused else 0


if __name__ == "__main__":
    sys.exit(main())
