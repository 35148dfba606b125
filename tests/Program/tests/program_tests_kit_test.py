#!/usr/bin/env python3
"""The program tests of a build, as CTest lists them (label "program"), are made the one way and
skip the one way:

- each is added by telvane_add_program_test: it runs under run-with-xvfb.sh, is labelled
  "program", counts status 77 as not run (SKIP_RETURN_CODE) and has a time-out;
- its script sources the kit (Kit.sh) and defines none of the kit's steps again;
- run as CTest runs it, with xdotool taken off the PATH, every one that names xdotool ends with 77
  and says that xdotool is missing, before it starts anything of its own.

Usage: program_tests_kit_test.py <build folder> <kit folder>
"""
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

FUNCTION = re.compile(r"^\s*([A-Za-z_][A-Za-z0-9_]*)\(\)\s*\{", re.MULTILINE)


def program_tests(build):
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1", "-L", "^program$"],
                             check=True, capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]
    for test in tests:
        test["props"] = {p["name"]: p["value"] for p in test.get("properties", [])}
    return tests


def script_of(test):
    """The program test's own script: the last .sh before its arguments, past the wrappers."""
    scripts = [word for word in test["command"] if word.endswith(".sh") and "/cmake/" not in word and
               not word.endswith("with-window-manager.sh")]
    return scripts[0] if scripts else None


def kit_functions(kit):
    names = set()
    for name in os.listdir(kit):
        if name.endswith(".sh"):
            with open(os.path.join(kit, name), encoding="utf-8") as handle:
                names.update(FUNCTION.findall(handle.read()))
    return names


def made_by_the_function(test, kit_steps):
    """What is wrong with how the entry is made, one text a fault."""
    faults = []
    props = test["props"]
    if props.get("SKIP_RETURN_CODE") != 77:
        faults.append(f"SKIP_RETURN_CODE is {props.get('SKIP_RETURN_CODE')}, not 77")
    if props.get("LABELS") != ["program"]:
        faults.append(f"labels {props.get('LABELS')}")
    if not props.get("TIMEOUT"):
        faults.append("no time-out")
    if not test["command"] or not test["command"][0].endswith("/cmake/run-with-xvfb.sh"):
        faults.append(f"not run under run-with-xvfb.sh: {test['command'][:1]}")
    if not any(str(v).startswith("TELVANE_PROGRAM_KIT=") for v in props.get("ENVIRONMENT", [])):
        faults.append("no TELVANE_PROGRAM_KIT in its environment")
    script = script_of(test)
    if script is None:
        faults.append("no script in its command")
        return faults
    with open(script, encoding="utf-8") as handle:
        text = handle.read()
    if '. "$TELVANE_PROGRAM_KIT/Kit.sh"' not in text:
        faults.append(f"{script} does not source the kit")
    again = sorted(set(FUNCTION.findall(text)) & kit_steps)
    if again:
        faults.append(f"{script} defines the kit's {', '.join(again)} again")
    return faults


def needs_xdotool(test):
    """The script names xdotool: it requires it or calls it."""
    with open(script_of(test), encoding="utf-8") as handle:
        return re.search(r"\bxdotool\b", handle.read()) is not None


def path_without(tool, folder):
    """A folder of links to every program on the PATH but the tool."""
    for directory in os.environ.get("PATH", "").split(os.pathsep):
        if not os.path.isdir(directory):
            continue
        for name in os.listdir(directory):
            source = os.path.join(directory, name)
            target = os.path.join(folder, name)
            if name != tool and not os.path.lexists(target) and os.access(source, os.X_OK):
                os.symlink(source, target)
    return folder


def run_without(test, path):
    env = dict(os.environ)
    for assignment in test["props"].get("ENVIRONMENT", []):
        name, _, value = assignment.partition("=")
        env[name] = value
    env["PATH"] = path
    done = subprocess.run(test["command"], cwd=test["props"].get("WORKING_DIRECTORY"), env=env,
                          capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout + done.stderr


def main():
    build, kit = sys.argv[1], sys.argv[2]
    tests = program_tests(build)
    if not tests:
        print("no program tests in the build")
        return 1
    kit_steps = kit_functions(kit)
    failures = 0
    for test in tests:
        for fault in made_by_the_function(test, kit_steps):
            print(f"FAIL {test['name']}: {fault}")
            failures += 1
    needing = [test for test in tests if script_of(test) and needs_xdotool(test)]
    with tempfile.TemporaryDirectory() as folder:
        path = path_without("xdotool", folder)
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for test, (status, output) in zip(needing, pool.map(lambda t: run_without(t, path), needing)):
                if status != 77 or "SKIP: xdotool is not installed" not in output:
                    print(f"FAIL {test['name']}: without xdotool it ended with {status}: {output[-300:]}")
                    failures += 1
    print(f"{len(tests)} program tests; {len(needing)} need xdotool and end with 77 without it")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
