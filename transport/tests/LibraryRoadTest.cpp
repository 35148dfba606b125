// The library as a program starts and uses it: vessaInitialize over the library's own core, then
// the public calls. What the log lets through once every module is up, what the statistics record
// counts of the application's bytes, and what a close leaves for the peer. Each case runs in a
// child process of its own (the library starts once per process).
#include "transport/include/vessaSocket.h"
#include "transport/src/bridge/bridgeCore.h"
#include "transport/src/core/apiRegistry.h"
#include "transport/src/log/logApi.h"
#include "transport/tests/testing/SocketPair.h"
#include "transport/tests/testing/UdpRelay.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <vector>

namespace {

using namespace VessaTesting;

int stepFailed(int code, const char* what)
{
    fprintf(stderr, "step %d failed: %s (errno %d)\n", code, what, errno);
    return code;
}

// The categories the log configurator opens to level 4, among them the control channel, the
// handshake, the endpoint, block FEC, the network monitor and the test features.
const unsigned long long kConfiguredCategories[] = {1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

int logBody()
{
    bridgeCoreSetOps(nullptr);
    if (vessaInitialize() != 0) {
        return stepFailed(10, "vessaInitialize");
    }
    auto* module = static_cast<module_api_t*>(getApiProvider(API_MODULE));
    if (module == nullptr || strcmp(module->name, "log_configurator") != 0) {
        fprintf(stderr, "default module: %s\n", module != nullptr ? module->name : "(none)");
        return stepFailed(11, "the log configurator is not the default module");
    }
    log_api_t* log = logApiGet();
    for (unsigned long long category : kConfiguredCategories) {
        if (log->isLogAllowed(category, 4) == nullptr || log->isLogAllowed(category, 5) != nullptr) {
            fprintf(stderr, "category %llu\n", category);
            return stepFailed(12, "a category does not log up to level 4 only");
        }
    }
    // The log level option raises the control channel's, the handshake's, the endpoint's, block
    // FEC's and the network monitor's categories.
    const int debug = 5;
    if (vessasetsockopt(VESSA_OPT_LOGLEVEL, &debug, sizeof(debug)) != 0) {
        return stepFailed(13, "the log level option");
    }
    for (unsigned long long category : {6ull, 7ull, 9ull, 16ull, 17ull, 19ull}) {
        if (log->isLogAllowed(category, 5) == nullptr) {
            fprintf(stderr, "category %llu\n", category);
            return stepFailed(14, "a category the log level option raised still drops level 5");
        }
    }
    return vessaShutdown() == 0 ? 0 : stepFailed(15, "vessaShutdown");
}

TEST(LibraryLog, EveryModulesCategoryLogsOnceTheLibraryIsUpAndTheLogLevelOptionRaisesThem)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(logBody()), ::testing::ExitedWithCode(0), "");
}

int statisticsBody()
{
    bridgeCoreSetOps(nullptr);
    if (vessaInitialize() != 0) {
        return stepFailed(10, "vessaInitialize");
    }
    SocketPair pair = connectPair();
    if (pair.server == nullptr) {
        return stepFailed(11, "connect");
    }
    // Messages of several sizes, so a count of units alone cannot match the bytes.
    const size_t sizes[] = {1, 700, 1400, 5000, 65536};
    size_t total = 0;
    for (size_t size : sizes) {
        std::vector<uint8_t> message = patternBytes(size, static_cast<uint32_t>(size));
        if (!sendAll(pair.client, message.data(), message.size())) {
            return stepFailed(12, "send");
        }
        total += size;
    }
    if (readExactly(pair.server, total).size() != total) {
        return stepFailed(13, "read");
    }
    vessaStats record{};
    if (vessasockstats(pair.client, &record, VESSA_STATS_ADVANCED) != 0) {
        return stepFailed(14, "vessasockstats");
    }
    if (record.egressRxBytes != total || record.egressRxPackets != sizeof(sizes) / sizeof(sizes[0])) {
        fprintf(stderr, "egressRxPackets %u egressRxBytes %llu, sent %zu bytes\n", record.egressRxPackets,
                static_cast<unsigned long long>(record.egressRxBytes), total);
        return stepFailed(15, "the units from the application and their bytes");
    }
    vessaClose(pair.client);
    vessaClose(pair.server);
    vessaClose(pair.listener);
    return vessaShutdown() == 0 ? 0 : stepFailed(16, "vessaShutdown");
}

TEST(LibraryStatistics, EgressRxCountsTheUnitsAndBytesTheApplicationSent)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(statisticsBody()), ::testing::ExitedWithCode(0), "");
}

// A close returns at once; what was handed to vessaSend before it still reaches the peer, ahead
// of the goodbye, over a link that loses and reorders.
int closeBody()
{
    bridgeCoreSetOps(nullptr);
    if (vessaInitialize() != 0) {
        return stepFailed(10, "vessaInitialize");
    }
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = vessaSocket(&local, &listen);
    if (listener == nullptr) {
        return stepFailed(11, "listener");
    }
    LinkImpairment impairment;
    impairment.seed = 21;
    impairment.dropPer10k = 300;
    impairment.reorderPer10k = 100;
    impairment.delayUs = 200;
    UdpRelay relay(loopbackAddress(boundPort(listener)), impairment);
    sockaddr_in via = relay.clientFacingAddress();
    vessaSocketConfiguration clientConfiguration = socketConfiguration(VESSA_MODE_CLIENT);
    vessaSocket_t client = vessaSocket(&local, &clientConfiguration);
    if (client == nullptr) {
        return stepFailed(12, "client");
    }
    auto connected = std::async(std::launch::async, [&] { return vessaConnect(client, &via); });
    vessaSocket_t server = vessaAccept(listener, nullptr, 0);
    if (connected.get() != 0 || server == nullptr) {
        return stepFailed(13, "connect");
    }
    std::vector<uint8_t> sent = patternBytes(1u << 20, 5);
    auto received = std::async(std::launch::async, [&] { return readExactly(server, sent.size()); });
    if (!sendAll(client, sent.data(), sent.size(), 65536)) {
        return stepFailed(14, "send");
    }
    if (vessaClose(client) != 0) {
        return stepFailed(15, "close");
    }
    std::vector<uint8_t> got = received.get();
    if (got != sent) {
        fprintf(stderr, "received %zu of %zu bytes\n", got.size(), sent.size());
        return stepFailed(16, "the bytes sent before the close");
    }
    uint8_t more = 0;
    if (vessaRecv(server, &more, 1, 0, nullptr) != 0) {
        return stepFailed(17, "the goodbye after the bytes");
    }
    vessaClose(server);
    vessaClose(listener);
    return vessaShutdown() == 0 ? 0 : stepFailed(18, "vessaShutdown");
}

TEST(LibraryClose, WhatWasSentBeforeTheCloseArrivesBeforeTheGoodbye)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(closeBody()), ::testing::ExitedWithCode(0), "");
}

} // namespace
