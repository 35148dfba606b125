#!/usr/bin/env python3
"""Checks that a set of static libraries refer to each other without a cycle.

Each archive's defined and undefined symbols are read with nm. An archive that leaves a symbol
undefined which another defines depends on that one. A cycle in those dependencies is what links
only when libraries are listed twice (or by a linker that searches every archive again), so each
cycle is printed with one symbol of each of its steps, and the exit status is 1. Otherwise the
libraries are printed in an order that links with each listed once, users first.

Usage: check-link-cycles.py NAME=ARCHIVE...
"""
import subprocess
import sys

DEFINED = set("TDBRVWuiGS")


def symbols(archive):
    """(defined, undefined) external symbols of an archive."""
    out = subprocess.run(["nm", "--no-sort", archive], capture_output=True, text=True, check=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2 or line.endswith(":"):
            continue
        kind, name = parts[-2], parts[-1]
        if kind == "U":
            undefined.add(name)
        elif kind in DEFINED:
            defined.add(name)
    return defined, undefined - defined


def demangle(name):
    result = subprocess.run(["c++filt", name], capture_output=True, text=True)
    return result.stdout.strip() or name


def find_cycle(graph):
    """One cycle of the graph as a list of nodes, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for target in sorted(graph.get(node, ())):
            if state.get(target) == 1:
                return stack[stack.index(target):] + [target]
            if target not in state:
                found = visit(target)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main(argv):
    if not argv or any("=" not in argument for argument in argv):
        print(__doc__.splitlines()[-1])
        return 2
    libraries = dict(argument.split("=", 1) for argument in argv)
    tables = {name: symbols(path) for name, path in libraries.items()}
    graph, witness = {}, {}
    for user, (_, undefined) in tables.items():
        for provider, (defined, _) in tables.items():
            common = undefined & defined if user != provider else set()
            if common:
                graph.setdefault(user, set()).add(provider)
                witness[(user, provider)] = sorted(common)[0]
    cycle = find_cycle(graph)
    if cycle:
        print("check-link-cycles: the libraries refer to each other in a cycle:")
        for user, provider in zip(cycle, cycle[1:]):
            print("  %s -> %s: %s" % (user, provider, demangle(witness[(user, provider)])))
        return 1
    order, done = [], set()

    def place(node):
        if node in done:
            return
        done.add(node)
        for target in sorted(graph.get(node, ())):
            place(target)
        order.append(node)

    for node in sorted(libraries):
        place(node)
    print("no cycle; each listed once, users first: " + " ".join(reversed(order)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
