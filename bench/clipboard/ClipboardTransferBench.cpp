// Clipboard texts of 1, 10 and 50 MB each way between the hub and the sender simulator's
// clipboard peer over TLS on 127.0.0.1: to the sender (the peer selects, the local endpoint
// renders, the remote endpoint pushes the chunks) and from the sender (the local endpoint asks,
// the peer pushes, the chunks go through the hub to the local endpoint). The same run moves the
// same bytes in the same 0x40000-byte one-way calls on a bare proxy and prints the ratio of the
// two rates, and the process's peak resident memory during a channel transfer over the text size
// (both ends live in this process; the peer keeps only the byte count of what it receives).
#include "core/LegacyProtocol/Session/testing/ClipboardPeer.h"
#include "core/LegacyProtocol/Session/testing/SimulatorPki.h"
#include "receiver/clipboard/ClipboardUtilities.h"
#include "receiver/clipboard/testing/ClipboardRig.h"
#include "receiver/clipboard/testing/RecordingClipboard.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using OrvClipboard::ClipboardData;
using OrvClipboard::Testing::ClipboardRig;
using OrvClipboard::Testing::RecordingClipboard;

// Resident and peak resident bytes of this process, and a reset of the peak (Linux).
long long statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, std::string(field).size(), field) == 0) {
            return std::stoll(line.substr(std::string(field).size())) * 1024;
        }
    }
    return 0;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Environment {
    Environment() : rig(pki)
    {
        local = std::make_shared<RecordingClipboard>("Local clipboard");
        local->setKeepChunks(false);
        rig.setLocal(local);
        sender = &rig.addSender(1);
        sender->peer->setKeepContents(false);
        // The bare calls' ends: a peer of the simulator reached from the receiver's communicator,
        // and one on the receiver's adapter reached over the sender's connection to it.
        const Ice::ObjectPrx bareAtSender = rig.simulator().addClipboardPeer(1, &senderSink);
        senderSink->setKeepContents(false);
        toSender = OrvClipboard::ClipboardDeviceSessionIceIntfPrx::uncheckedCast(
            rig.communicator()
                ->stringToProxy(Ice::identityToString(bareAtSender->ice_getIdentity()) + ":" +
                                rig.simulator().endpoint("ssl"))
                ->ice_oneway());
        receiverSink = new SenderSimulator::ClipboardPeer(1);
        receiverSinkHolder = receiverSink;
        receiverSink->setKeepContents(false);
        const Ice::Identity identity = rig.adapter()->addWithUUID(receiverSinkHolder)->ice_getIdentity();
        toReceiver = OrvClipboard::ClipboardDeviceSessionIceIntfPrx::uncheckedCast(
            sender->peer->pairings().back().connection->createProxy(identity)->ice_oneway());
    }

    SenderSimulator::SimulatorPki pki;
    ClipboardRig rig;
    std::shared_ptr<RecordingClipboard> local;
    ClipboardRig::Sender* sender = nullptr;
    SenderSimulator::ClipboardPeer* senderSink = nullptr;
    SenderSimulator::ClipboardPeer* receiverSink = nullptr;
    Ice::ObjectPtr receiverSinkHolder;
    OrvClipboard::ClipboardDeviceSessionIceIntfPrx toSender;
    OrvClipboard::ClipboardDeviceSessionIceIntfPrx toReceiver;
};

Environment& environment()
{
    static Environment* made = new Environment();
    return *made;
}

std::vector<unsigned char> text(std::size_t bytes)
{
    std::vector<unsigned char> content(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        content[i] = static_cast<unsigned char>('a' + i % 26);
    }
    return content;
}

// The same bytes in the same one-way chunks on a bare proxy, until the far end has them all.
double bareSeconds(const OrvClipboard::ClipboardDeviceSessionIceIntfPrx& proxy, SenderSimulator::ClipboardPeer& sink,
                   const std::vector<unsigned char>& content)
{
    sink.clearRecord();
    const auto start = Clock::now();
    Utilities::ClipboardUtilities::forEachChunk(
        ClipboardData{static_cast<Ice::Int>(content.size()), content, 0}, 0x40000, false,
        [&proxy](const ClipboardData& chunk) { proxy->setClipboardData(chunk); });
    if (!sink.waitForContents(1, 120000)) {
        throw std::runtime_error("bare transfer did not arrive");
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void report(benchmark::State& state, std::size_t bytes, double channel, double bare, long long peak)
{
    const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["MB_per_s"] = mb * iterations / channel;
    state.counters["bare_MB_per_s"] = mb * iterations / bare;
    state.counters["over_bare"] = bare / channel;
    state.counters["peak_over_text"] = static_cast<double>(peak) / static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

void ToSender(benchmark::State& state)
{
    Environment& env = environment();
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
    env.local->setContent(text(bytes));
    env.local->announce({"13", "1"});
    env.sender->peer->waitForAnnouncements(1);
    double channel = 0;
    double bare = 0;
    long long peak = 0;
    for (auto _ : state) {
        env.sender->peer->clearRecord();
        env.local->clear();
        const long long before = statusBytes("VmRSS:");
        resetPeak();
        const auto start = Clock::now();
        env.sender->peer->select("13");
        if (!env.sender->peer->waitForContents(1, 120000)) {
            state.SkipWithError("the text did not reach the sender");
            return;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        peak = std::max(peak, statusBytes("VmHWM:") - before);
        channel += seconds;
        state.SetIterationTime(seconds);
        state.PauseTiming();
        bare += bareSeconds(env.toSender, *env.senderSink, text(bytes));
        state.ResumeTiming();
    }
    env.local->setContent({});
    report(state, bytes, channel, bare, peak);
}

void FromSender(benchmark::State& state)
{
    Environment& env = environment();
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
    env.sender->peer->setContent("13", text(bytes));
    env.sender->peer->announce({"13", "1"});
    env.local->waitForUpdates(1);
    double channel = 0;
    double bare = 0;
    long long peak = 0;
    for (auto _ : state) {
        env.local->clear();
        const long long before = statusBytes("VmRSS:");
        resetPeak();
        const auto start = Clock::now();
        env.local->ask("13");
        if (!env.local->waitForContents(1, 120000)) {
            state.SkipWithError("the text did not reach the local clipboard");
            return;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        peak = std::max(peak, statusBytes("VmHWM:") - before);
        channel += seconds;
        state.SetIterationTime(seconds);
        env.local->clear();
        state.PauseTiming();
        bare += bareSeconds(env.toReceiver, *env.receiverSink, text(bytes));
        state.ResumeTiming();
    }
    env.sender->peer->setContent("13", {});
    report(state, bytes, channel, bare, peak);
}

BENCHMARK(ToSender)->Arg(1)->Arg(10)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FromSender)->Arg(1)->Arg(10)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
