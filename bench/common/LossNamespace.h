#pragma once

// Random packet loss on a network of the benchmark's own, for programs that compare protocols
// under loss on 127.0.0.1. The loss is an iptables rule (-m statistic --mode random) dropping that
// share of the packets entering the loopback device, so it hits every protocol alike; such a rule
// needs a network namespace, which needs root.
//
// The program's main asks isInnerRun first. The outer run (as started by the user) calls
// runInside, which makes a uniquely named namespace, re-runs the program inside it with "--inner"
// and the same arguments, and always deletes the namespace afterwards, also when the inner run
// fails, stalls past the bound or the outer run is interrupted (the signal is passed on, the
// bound's alarm kills the inner run). The inner run calls prepareLoopback once and then setLoss
// around each measurement.
//
// All calls are for the program's main thread; none throws. Commands are run without a shell.
#include <string>
#include <vector>

namespace LossNamespace {

// Runs a program with fixed arguments, waiting for it; true when it exited with 0. With quiet
// its error output is dropped.
bool runProgram(std::vector<std::string> arguments, bool quiet = false);

// True when argv[1] is "--inner"; the caller then drops that argument and runs its measurements.
bool isInnerRun(int argc, char** argv);

struct Outcome {
    // False when no namespace could be made: nothing ran, skipReason says why.
    bool ran = false;
    // The inner run's exit status; 1 when it ended by a signal (already reported on stderr).
    int exitStatus = 0;
    std::string skipReason;
};

// The outer run: this program again, inside a fresh namespace, bounded by boundSeconds in all.
// program names the benchmark in the lines it prints. With withPeer a second fresh namespace is
// made beside it (for the far end of an emulated link); the inner run finds its name in the
// environment variable kPeerVariable. Both are deleted afterwards.
Outcome runInside(const char* program, int argc, char** argv, unsigned boundSeconds, bool withPeer = false);

constexpr const char* kPeerVariable = "TELVANE_PEER_NETNS";

// Inside the namespace: brings the loopback up with a 1500-byte MTU and segmentation offloads
// off, so TCP's segments are dropped one by one like datagrams (otherwise one drop would take a
// 64 KiB super-packet). False when the loopback could not be brought up; offloads left on are
// only reported on stderr.
bool prepareLoopback(const char* program);

// Inside the namespace: drops permille of the packets entering the loopback from now on (0 for
// none); false when iptables failed.
bool setLoss(int permille);

} // namespace LossNamespace
