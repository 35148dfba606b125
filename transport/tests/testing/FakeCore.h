// A small stand-in for the transport's protocol core, to drive the socket layer end to end
// without it: a three-way handshake (hello, answer, confirm), data segmented into datagrams with a
// credit window (so a loopback path never overflows a receive buffer), a goodbye exchange, and
// flow-control events when the window is full. It has no loss recovery: it is for loss-free paths.
//
// Install with bridgeCoreSetOps(fakeCoreOps()) before vessaInitialize. Thread-safe; each flow's
// calls are serialised by the flow's lock, held from a can-process check to its process call, as
// the real core does.
#pragma once

#include "transport/src/bridge/bridgeCore.h"
#include "transport/src/stats/statsApi.h"

#include <cstdint>

namespace VessaTesting {

struct FakeCoreSettings {
    // Datagrams of a path MTU's size, whose packet buffers stay small.
    uint32_t segmentBytes = 1400;
    // Datagrams a flow may have sent without credit (well within a receive buffer).
    uint32_t windowDatagrams = 128;
    // Sends beyond this many queued segments are refused as blocked (flow control).
    uint32_t blockAfterSegments = 1024;
    // A receiver returns credit after this many datagrams.
    uint32_t creditEvery = 16;
    // Whether a listener's flows answer hellos (false: handshakes never complete).
    bool answerHellos = true;
    // Whether a listener's flows send their goodbye with their answer, in one datagram: a server
    // that accepts and closes at once, seen by a connecting side that wakes only after the goodbye
    // has arrived. The connecting side completes its handshake and hears the goodbye in one turn.
    bool goodbyeWithAnswer = false;
};

const bridgeCoreOps_t* fakeCoreOps();
void fakeCoreConfigure(const FakeCoreSettings& settings);

// Statistics the fake reports, globally and for every flow.
statsInstance_t& fakeCoreStatistics();
// How often the global statistics were cleared.
int fakeCoreClearCount();
// The last value set for a global option node (by key name), or -1.
long long fakeCoreGlobalValue(const char* nodeName);
// Flows alive in the fake.
int fakeCoreFlowCount();

} // namespace VessaTesting
