// Mouse moves through the keyboard and mouse session to the sender simulator's peer over TLS on
// 127.0.0.1, against a sender that takes them one-way and one that wants them two-way: moves per
// second and the p50 and p99 time each move holds the calling (UI) thread. The same run times a
// bare Ice call of the same operation on a proxy of the same kind, and prints the ratio of the
// session's p50 to the bare call's.
#include "core/LegacyProtocol/Session/testing/KeyboardMousePeer.h"
#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "receiver/channels/MacKeybdMouseReceiverSessionIce.h"

#include <IceUtil/UUID.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using LegacyProtocol::Testing::TestPki;
using Clock = std::chrono::steady_clock;

const int kBatch = 2000;

struct Environment {
    Environment()
        : ca(pki.makeCa("ca", "Bench CA", TestPki::KeyType::EcP256)),
          sender(pki.makeLeaf("sender", ca, "sender.bench", {"IP:127.0.0.1"}, TestPki::KeyType::EcP256)),
          receiver(pki.makeLeaf("receiver", ca, "receiver.bench", {"DNS:receiver.bench"}, TestPki::KeyType::EcP256)),
          simulator(ca, sender)
    {
        Ice::InitializationData init;
        init.properties = TestPki::tlsProperties(ca, &receiver);
        communicator = Ice::initialize(init);
        adapter = communicator->createObjectAdapter("");
        adapter->activate();
    }
    ~Environment()
    {
        for (const auto& session : sessions) {
            session->destroy();
        }
        communicator->destroy();
    }

    // A session paired with a new peer that takes mouse moves one-way or not, and a bare proxy
    // of the same kind to that peer.
    OrvKeybdMouse::MacKeybdMouseReceiverSessionIcePtr connect(bool oneway, SenderSimulator::KeyboardMousePeer** peer,
                                                              OrvKeybdMouse::KeybdMouseSessionIceIntfPrx& bare)
    {
        SenderSimulator::KeyboardMouseOptions options;
        options.onewayMouseMove = oneway;
        const Ice::ObjectPrx local = simulator.addKeyboardMousePeer(options, peer);
        const auto proxy = OrvCore::SessionIceIntfPrx::uncheckedCast(communicator->stringToProxy(
            Ice::identityToString(local->ice_getIdentity()) + ":" + simulator.endpoint("ssl")));
        const auto session = OrvKeybdMouse::MacKeybdMouseReceiverSessionIce::create(communicator, adapter,
                                                                                    Platform::createUsKeyboardLayout());
        sessions.push_back(session);
        session->connect(proxy, adapter, "", IceUtil::generateUUID(), "");
        bare = OrvKeybdMouse::KeybdMouseSessionIceIntfPrx::uncheckedCast(oneway ? proxy->ice_oneway()
                                                                                : proxy->ice_twoway());
        return session;
    }

    TestPki pki;
    TestPki::Credential ca;
    TestPki::Credential sender;
    TestPki::Credential receiver;
    SenderSimulator::Simulator simulator;
    Ice::CommunicatorPtr communicator;
    Ice::ObjectAdapterPtr adapter;
    std::vector<OrvCore::SessionIntfPtr> sessions;
};

std::unique_ptr<Environment> g_environment;

Environment& environment()
{
    if (!g_environment) {
        g_environment = std::make_unique<Environment>();
    }
    return *g_environment;
}

double percentileNs(std::vector<std::int64_t>& values, double fraction)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return static_cast<double>(values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()))]);
}

// Times each call of move on the calling thread; the peer's record is emptied after each batch,
// once the peer has every move of it, so one batch never queues behind the last.
template <typename Move>
double timeBatch(SenderSimulator::KeyboardMousePeer& peer, std::vector<std::int64_t>& perMoveNs, Move&& move)
{
    const auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
        const auto before = Clock::now();
        move(i);
        perMoveNs.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - before).count());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    peer.input().waitForCount(kBatch, 60000);
    peer.input().clear();
    return seconds;
}

void BM_MouseMoves(benchmark::State& state)
{
    const bool oneway = state.range(0) == 1;
    SenderSimulator::KeyboardMousePeer* peer = nullptr;
    OrvKeybdMouse::KeybdMouseSessionIceIntfPrx bare;
    const auto session = environment().connect(oneway, &peer, bare);
    std::vector<std::int64_t> sessionNs;
    std::vector<std::int64_t> bareNs;
    double seconds = 0;
    long long moves = 0;
    for (auto _ : state) {
        const double elapsed = timeBatch(*peer, sessionNs, [&](int i) {
            session->handleInputEvent(
                std::make_shared<InputEvent>(InputEvent::MouseMove, OrvKeybdMouse::NoButton, i % 1920, i % 1080, 0));
        });
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        moves += kBatch;
    }
    if (!session->isConnectionAlive()) {
        state.SkipWithError("the channel failed");
        return;
    }
    // The bare call, as many moves as the session made, in the same run.
    double bareSeconds = 0;
    for (long long done = 0; done < moves; done += kBatch) {
        bareSeconds += timeBatch(*peer, bareNs, [&](int i) {
            bare->handleMouseEvent(
                OrvKeybdMouse::IMouseInputEvent{OrvKeybdMouse::MouseMove, static_cast<Ice::Short>(i % 1920),
                                                static_cast<Ice::Short>(i % 1080), OrvKeybdMouse::NoButton});
        });
    }
    const double sessionP50 = percentileNs(sessionNs, 0.50);
    const double bareP50 = percentileNs(bareNs, 0.50);
    state.counters["moves_per_s"] = static_cast<double>(moves) / seconds;
    state.counters["p50_us"] = sessionP50 / 1000.0;
    state.counters["p99_us"] = percentileNs(sessionNs, 0.99) / 1000.0;
    state.counters["bare_moves_per_s"] = static_cast<double>(moves) / bareSeconds;
    state.counters["bare_p50_us"] = bareP50 / 1000.0;
    state.counters["bare_p99_us"] = percentileNs(bareNs, 0.99) / 1000.0;
    state.counters["p50_over_bare"] = bareP50 > 0 ? sessionP50 / bareP50 : 0;
    state.SetLabel(oneway ? "oneway sender" : "twoway sender");
}
BENCHMARK(BM_MouseMoves)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// Our own main: the environment's communicators must be destroyed before static destruction.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    g_environment.reset();
    benchmark::Shutdown();
    return 0;
}
