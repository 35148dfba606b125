#!/usr/bin/env python3
"""log-stamps.py <log> <stamps> <pid>: follows the program's log (waiting for it to appear) and
writes each line to the stamps file behind the wall-clock millisecond it reached the log, until
the program (pid) has ended and the log holds nothing more.

A test that times the program by polling the log with grep counts its own forks and sleeps as the
program's time; on a busy machine that is a few hundred milliseconds. The stamps time each line
when it was written, within a few milliseconds, however late the test looks."""
import os
import sys
import time

POLL_S = 0.003


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def main():
    log, stamps, pid = sys.argv[1], sys.argv[2], int(sys.argv[3])
    while not os.path.exists(log):
        if not alive(pid):
            return
        time.sleep(POLL_S)
    with open(log, "rb") as source, open(stamps, "w", encoding="utf-8", errors="replace") as out:
        pending = b""
        while True:
            chunk = source.read()
            if chunk:
                stamp = int(time.time() * 1000)
                pending += chunk
                *lines, pending = pending.split(b"\n")
                for line in lines:
                    out.write("%d %s\n" % (stamp, line.decode("utf-8", "replace")))
                out.flush()
                continue
            if not alive(pid):
                return
            time.sleep(POLL_S)


if __name__ == "__main__":
    main()
