#!/usr/bin/env python3
"""Groups ThreadSanitizer reports by root cause.

Usage: tsan-buckets.py LOG_OR_FOLDER...  (TSAN_BUCKETS_SAMPLES=1 also prints one report a bucket)

Reads TSan logs (files or folders of files written through log_path=) and buckets every report by
its kind and, for each of its first two stacks (the access and the previous access, or the two lock
acquisitions), the top frame that lies in this project's sources. Prints the buckets, largest
first, with one sample report each, so a thousand reports read as a handful of causes.
"""
import collections
import os
import re
import sys

FRAME = re.compile(r"^\s+#(\d+) (.*?) (\S+?):(\d+)(?::\d+)? \(")
OURS = ("/transport/", "/vessasocket/")
# The lock and thread wrappers sit on top of every lock report; the caller names the lock.
WRAPPERS = ("/transport/src/os/",)


def our_frame(stack):
    for function, path, line in stack:
        if (any(part in path for part in OURS) and "/tests/" not in path
                and not any(part in path for part in WRAPPERS)):
            return "%s %s:%s" % (function, path.split("/../../")[-1], line)
    for function, path, line in stack:
        if any(part in path for part in OURS):
            return "%s %s:%s" % (function, path.split("/../../")[-1], line)
    return "(outside our code) %s" % (stack[0][0] if stack else "?")


# A death test's child writes its output through the parent, which puts this before every line.
DEATH_PREFIX = re.compile(r"^\[  DEATH   \] ?", re.M)


def reports(text):
    text = DEATH_PREFIX.sub("", text)
    for block in text.split("==================\n"):
        if "WARNING: ThreadSanitizer:" in block:
            yield block


def bucket_of(block):
    kind = re.search(r"WARNING: ThreadSanitizer: ([^(\n]+)", block).group(1).strip()
    stacks, current = [], None
    for line in block.splitlines():
        match = FRAME.match(line)
        if match:
            if current is None:
                current = []
                stacks.append(current)
            current.append((match.group(2), match.group(3), match.group(4)))
        else:
            current = None
    # Thread-creation stacks come last and say nothing about the cause.
    keys = [our_frame(stack) for stack in stacks[:2]]
    return (kind,) + tuple(sorted(keys))


def main(paths):
    files = []
    for path in paths:
        if os.path.isdir(path):
            files += [os.path.join(path, name) for name in sorted(os.listdir(path))]
        else:
            files.append(path)
    buckets = collections.OrderedDict()
    for name in files:
        with open(name, errors="replace") as handle:
            text = handle.read()
        for block in reports(text):
            key = bucket_of(block)
            entry = buckets.setdefault(key, [0, block, set()])
            entry[0] += 1
            entry[2].add(os.path.basename(name).split(".")[0])
    total = sum(entry[0] for entry in buckets.values())
    if not total:
        print("no ThreadSanitizer reports")
        return 0
    print("%d reports in %d buckets" % (total, len(buckets)))
    for key, (count, sample, programs) in sorted(buckets.items(), key=lambda item: -item[1][0]):
        print("\n%6d  %s  [%s]" % (count, key[0], ", ".join(sorted(programs))))
        for frame in key[1:]:
            print("        %s" % frame)
    if os.environ.get("TSAN_BUCKETS_SAMPLES"):
        for key, (count, sample, _) in buckets.items():
            print("\n---- sample of: %s\n%s" % (" | ".join(key), sample))
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
