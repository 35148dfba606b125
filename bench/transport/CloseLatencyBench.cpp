// How long vessaClose holds its caller: on a connected socket whose peer answers the goodbye, and
// on one whose peer has gone silent (the relay between them drops everything, as a stopped or
// killed peer does). The library runs over its own core on 127.0.0.1; one close a iteration, each
// on a fresh connection. The silent row prints its ratio to the answering one.
#include "transport/include/vessaSocket.h"
#include "transport/src/bridge/bridgeCore.h"
#include "transport/tests/testing/SocketPair.h"
#include "transport/tests/testing/UdpRelay.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <string>

namespace {

using namespace VessaTesting;
using Clock = std::chrono::steady_clock;

std::map<std::string, double> g_meanMs;

void BM_Close(benchmark::State& state, bool silentPeer)
{
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = vessaSocket(&local, &listen);
    if (listener == nullptr) {
        state.SkipWithError("no listener");
        return;
    }
    double totalMs = 0;
    for (auto _ : state) {
        UdpRelay relay(loopbackAddress(boundPort(listener)), LinkImpairment{});
        sockaddr_in via = relay.clientFacingAddress();
        vessaSocketConfiguration clientConfiguration = socketConfiguration(VESSA_MODE_CLIENT);
        vessaSocket_t client = vessaSocket(&local, &clientConfiguration);
        auto connected = std::async(std::launch::async, [&] { return vessaConnect(client, &via); });
        vessaSocket_t server = vessaAccept(listener, nullptr, 0);
        if (connected.get() != 0 || server == nullptr) {
            state.SkipWithError("no connection");
            break;
        }
        if (silentPeer) {
            LinkImpairment dropAll;
            dropAll.dropPer10k = 10000;
            relay.setImpairment(dropAll);
        }
        const auto start = Clock::now();
        vessaClose(client);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime(ms / 1000.0);
        totalMs += ms;
        vessaClose(server);
    }
    vessaClose(listener);
    const double mean = state.iterations() != 0 ? totalMs / static_cast<double>(state.iterations()) : 0;
    g_meanMs[silentPeer ? "silent" : "answering"] = mean;
    state.counters["close_ms"] = mean;
}

} // namespace

int main(int argc, char** argv)
{
    bridgeCoreSetOps(nullptr);
    if (vessaInitialize() != 0) {
        std::fprintf(stderr, "CloseLatencyBench: the library did not start\n");
        return 1;
    }
    benchmark::RegisterBenchmark("BM_Close/answeringPeer", BM_Close, false)
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Close/silentPeer", BM_Close, true)
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double answering = g_meanMs["answering"];
    std::printf("\nclose against a silent peer / against an answering one: %.2f ms / %.2f ms = %.2f\n",
                g_meanMs["silent"], answering, answering > 0 ? g_meanMs["silent"] / answering : 0.0);
    vessaShutdown();
    return 0;
}
