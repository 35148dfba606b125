#!/usr/bin/env python3
"""Where the time of one twoway Ice call goes, thread hop by thread hop.

Runs IceVessaSocketBench's twoway row of one protocol under `perf record -e sched:sched_waking`
(needs perf and the right to trace the scheduler) and follows, for every call, the chain of
wake-ups from the calling thread back to it: caller -> the thread it woke -> the thread that one
woke ... -> caller. Each hop's time runs from the wake-up that started the previous hop to the
wake-up this hop's thread makes, so it holds the woken thread's scheduling delay and its work.
Prints the hops of the most common chain with their p50 and mean in microseconds, and the
wake-ups per call (every wake-up between threads of the benchmark, the chain's and the rest).

With --oneway it runs the oneway row instead, which has no chain to follow: it prints the
wake-ups per oneway request between each pair of threads (waker -> wakee), most frequent first,
counted over the requests the row confirmed.

    wakeChain.py --protocol vessasocket [--oneway] [--bench PATH] [--cpus 4-7] [--keep DIR]
    wakeChain.py --script perf-script-output.txt     # an earlier trace: perf script -F pid,tid,comm,time,event,trace
"""
import argparse
import bisect
import collections
import os
import re
import statistics
import subprocess
import sys
import tempfile

LINE = re.compile(r"\s*(.*?)\s+(\d+)/(\d+)\s+(\d+\.\d+):\s+sched:sched_waking:.*?\bpid=(\d+)")


def parse(lines):
    """(time us, waker tid, wakee tid) within the benchmark's process, names, and the caller."""
    wakes, names, pids = [], {}, collections.Counter()
    for line in lines:
        m = LINE.match(line)
        if not m:
            continue
        comm, pid, tid, t, wakee = m.group(1), int(m.group(2)), int(m.group(3)), float(m.group(4)), int(m.group(5))
        names.setdefault(tid, comm.strip())
        pids[pid] += 1
        wakes.append((t * 1e6, tid, wakee, pid))
    if not wakes:
        sys.exit("wakeChain: no sched_waking records")
    # The process that made most of the wake-ups is the benchmark's inner run; its main thread
    # (tid == pid) makes the calls.
    caller = pids.most_common(1)[0][0]
    tids = {w[1] for w in wakes if w[3] == caller}
    wakes = [(t, a, b) for t, a, b, p in wakes if p == caller and b in tids]
    return wakes, names, caller


def chains(wakes, caller, limit_us=5000.0, depth=14):
    """Every call's chain as a list of (time, waker, wakee), found depth first: of the wake-ups a
    thread makes before it is woken again, the first that leads back to the caller is the hop."""
    by_waker = collections.defaultdict(list)
    woken = collections.defaultdict(list)
    for t, a, b in wakes:
        by_waker[a].append((t, b))
        woken[b].append(t)
    times = {k: [t for t, _ in v] for k, v in by_waker.items()}

    def follow(thread, since, start, path):
        if len(path) > depth:
            return None
        i = bisect.bisect_right(times.get(thread, []), since)
        j = bisect.bisect_right(woken[thread], since)
        until = woken[thread][j] if j < len(woken[thread]) else float("inf")
        for t, b in by_waker.get(thread, [])[i:]:
            if t > until or t - start > limit_us:
                return None
            hop = path + [(t, thread, b)]
            if b == caller:
                return hop
            found = follow(b, t, start, hop)
            if found:
                return found
        return None

    result = []
    starts = times.get(caller, [])
    for t, b in by_waker.get(caller, []):
        path = follow(b, t, t, [(t, caller, b)])
        if path:
            # The caller's own part: from its wake-up to the wake-up that starts its next call.
            k = bisect.bisect_right(starts, path[-1][0])
            if k < len(starts) and starts[k] - path[-1][0] <= limit_us:
                result.append(path + [(starts[k], caller, by_waker[caller][k][1])])
    return result


def label(tid, caller, names, order):
    if tid == caller:
        return "caller"
    name = names.get(tid, str(tid))
    if name in ("Traffic Light", "Bridge Ingress"):
        return name
    return "thread %d" % order.setdefault(tid, len(order) + 1)


def report(lines, title):
    wakes, names, caller = parse(lines)
    found = chains(wakes, caller)
    if not found:
        sys.exit("wakeChain: no chain from the caller back to it")
    signature = collections.Counter(tuple((a, b) for _, a, b in c) for c in found)
    best, count = signature.most_common(1)[0]
    hops = collections.defaultdict(list)
    totals = []
    for c in found:
        if tuple((a, b) for _, a, b in c) != best:
            continue
        for k in range(1, len(c)):
            hops[k].append(c[k][0] - c[k - 1][0])
        totals.append(sum(c[k][0] - c[k - 1][0] for k in range(1, len(c))))
    order = {}
    print("%s: %d calls followed, %d on the most common chain of %d hops; %.1f wake-ups per call" %
          (title, len(found), count, len(best) - 1, len(wakes) / float(len(found))))
    print("  %-62s %8s %8s" % ("hop (from the previous wake-up to this thread's)", "p50 us", "mean us"))
    a, b = best[0]
    print("  %-62s %8s %8s" % ("%s wakes %s (start)" % (label(a, caller, names, order), label(b, caller, names, order)),
                               "-", "-"))
    for k in range(1, len(best)):
        a, b = best[k]
        text = "%s wakes %s" % (label(a, caller, names, order), label(b, caller, names, order))
        if k == len(best) - 1:
            text += " (next call)"
        print("  %-62s %8.1f %8.1f" % (text, statistics.median(hops[k]), statistics.mean(hops[k])))
    print("  %-62s %8.1f %8.1f" % ("one call", statistics.median(totals), statistics.mean(totals)))


def report_pairs(lines, title, requests):
    """Wake-ups per request between each pair of the benchmark's threads."""
    wakes, names, caller = parse(lines)
    pairs = collections.Counter((a, b) for _, a, b in wakes)
    order = {}
    print("%s oneway: %d requests, %.2f wake-ups per request" % (title, requests, len(wakes) / float(requests)))
    print("  %-62s %8s" % ("waker -> wakee", "per req"))
    for (a, b), n in pairs.most_common(14):
        text = "%s -> %s" % (label(a, caller, names, order), label(b, caller, names, order))
        print("  %-62s %8.2f" % (text, n / float(requests)))


def oneway_requests(output, protocol):
    """The confirmed oneway requests of the protocol's row in the benchmark's summary."""
    for line in output.splitlines():
        fields = line.split()
        if len(fields) >= 8 and fields[0] == protocol and fields[1].endswith("%"):
            try:
                return int(fields[7])
            except ValueError:
                pass
    sys.exit("wakeChain: the benchmark's summary has no oneway row for %s" % protocol)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--protocol", default="vessasocket")
    parser.add_argument("--bench", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                        "build", "release", "bench", "vessasocket",
                                                        "IceVessaSocketBench"))
    parser.add_argument("--cpus", default="", help="taskset CPU list for the run")
    parser.add_argument("--keep", default="", help="folder that keeps perf.data and the script output")
    parser.add_argument("--script", default="", help="read an earlier perf script output instead of running")
    parser.add_argument("--oneway", action="store_true", help="wake-ups per request of the oneway row")
    args = parser.parse_args()
    if args.script:
        with open(args.script) as f:
            report(f, args.script)
        return
    folder = args.keep or tempfile.mkdtemp(prefix="wakeChain.")
    os.makedirs(folder, exist_ok=True)
    data = os.path.join(folder, "perf.data")
    command = ["perf", "record", "-q", "-o", data, "-e", "sched:sched_waking", "--"]
    if args.cpus:
        command += ["taskset", "-c", args.cpus]
    row = "onewayThroughput" if args.oneway else "twowayLatency"
    command += [args.bench, "--benchmark_filter=%s/%s/loss_permille:0/" % (row, args.protocol)]
    summary = subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             universal_newlines=True).stdout
    out = subprocess.run(["perf", "script", "-i", data, "-F", "pid,tid,comm,time,event,trace"], check=True,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, universal_newlines=True).stdout
    if args.oneway:
        report_pairs(out.splitlines(), args.protocol, oneway_requests(summary, args.protocol))
    else:
        report(out.splitlines(), args.protocol)


if __name__ == "__main__":
    main()
