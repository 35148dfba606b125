// The seeded link simulator the transport's loss tests stand on: what it reports doing is what
// the far end sees, and one seed always makes the same decisions.
#include "transport/tests/testing/UdpRelay.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using VessaTesting::LinkImpairment;
using VessaTesting::RelayCounts;
using VessaTesting::UdpRelay;

// Enough datagrams for each impairment to show: at 500 in 10000 about 20 of the 400 are hit, at
// 300 about 12.
constexpr uint32_t kDatagrams = 400;

// Owns one loopback datagram socket and closes it at the end of its scope, so an instance must not
// be copied.
struct Socket {
    Socket()
    {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        // The port stays 0, so the kernel picks a free one at bind and address() has to ask for
        // it.
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        // The server is read only after all datagrams have been sent, so its queue must hold them
        // until then. The kernel may grant less than requested.
        int size = 4 * 1024 * 1024;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    }
    ~Socket() { close(fd); }
    sockaddr_in address() const
    {
        sockaddr_in a{};
        socklen_t length = sizeof(a);
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
        return a;
    }
    void sendTo(uint32_t value, const sockaddr_in& to) const
    {
        sendto(fd, &value, sizeof(value), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }
    // One datagram within the bound, or false.
    bool receive(uint32_t& value, sockaddr_in* from = nullptr) const
    {
        pollfd watched{fd, POLLIN, 0};
        if (poll(&watched, 1, 10000) != 1) {
            return false;
        }
        sockaddr_in source{};
        socklen_t length = sizeof(source);
        // Only a datagram of exactly four bytes or more fills the value; a shorter one or an error
        // gives false.
        bool ok = recvfrom(fd, &value, sizeof(value), 0, reinterpret_cast<sockaddr*>(&source), &length) ==
                  static_cast<ssize_t>(sizeof(value));
        if (from != nullptr) {
            *from = source;
        }
        return ok;
    }
    int fd;
};

// Waits (bounded) until the relay has read everything that was sent.
RelayCounts settle(const UdpRelay& relay, uint64_t sent)
{
    // Gives up after 10000 rounds and returns whatever has been counted, so the caller still has
    // to check the number received.
    for (int i = 0; i < 10000 && relay.counts().received < sent; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return relay.counts();
}

struct Outcome {
    RelayCounts counts;
    std::vector<uint32_t> arrived;
};

// Sends the numbers 0..kDatagrams-1 one by one (so the relay decides in a fixed order) and
// collects what reaches the server.
Outcome runOneWay(const LinkImpairment& impairment)
{
    // Both sockets are declared before the relay and therefore outlive it.
    Socket server;
    Socket client;
    UdpRelay relay(server.address(), impairment);
    relay.acceptClientOnlyFrom(client.address());
    for (uint32_t i = 0; i < kDatagrams; ++i) {
        client.sendTo(i, relay.clientFacingAddress());
        // Datagram i brings the count to i + 1, and the next one is sent only then. This ties each
        // seeded decision to a known number.
        for (int wait = 0; wait < 10000 && relay.counts().received < i + 1; ++wait) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    Outcome outcome;
    outcome.counts = settle(relay, kDatagrams);
    // The relay's own counts tell how much to wait for: with 12 dropped and 10 duplicated, 398
    // arrivals. If fewer come, the loop ends when one receive times out.
    uint64_t expected = kDatagrams - outcome.counts.dropped + outcome.counts.duplicated;
    uint32_t value = 0;
    while (outcome.arrived.size() < expected && server.receive(value)) {
        outcome.arrived.push_back(value);
    }
    return outcome;
}

// One impairment and which of its effects must show up in the relay's counts.
struct RelayCase {
    std::string name;
    LinkImpairment impairment;
    bool expectDrops, expectDuplicates, expectReorder;
};

class UdpRelayCaseTest : public ::testing::TestWithParam<RelayCase> {};

TEST_P(UdpRelayCaseTest, FarEndSeesWhatTheRelayReports)
{
    const RelayCase& c = GetParam();
    Outcome outcome = runOneWay(c.impairment);
    EXPECT_EQ(outcome.counts.received, kDatagrams);
    ASSERT_EQ(outcome.arrived.size(), kDatagrams - outcome.counts.dropped + outcome.counts.duplicated);

    std::map<uint32_t, int> seen;
    size_t outOfOrder = 0;
    for (size_t i = 0; i < outcome.arrived.size(); ++i) {
        ++seen[outcome.arrived[i]];
        // Counts each step down: 3, 5, 4 gives one. Two equal neighbours, a datagram and its
        // duplicate, do not count.
        if (i > 0 && outcome.arrived[i] < outcome.arrived[i - 1]) {
            ++outOfOrder;
        }
    }
    size_t twice = 0;
    for (const auto& entry : seen) {
        ASSERT_LT(entry.first, kDatagrams);
        ASSERT_LE(entry.second, 2) << "datagram " << entry.first;
        twice += entry.second == 2 ? 1 : 0;
    }
    // seen holds one entry for each number that arrived, so what it lacks of 400 was lost.
    EXPECT_EQ(kDatagrams - seen.size(), outcome.counts.dropped) << "each drop is one missing datagram";
    EXPECT_EQ(twice, outcome.counts.duplicated);
    EXPECT_EQ(outcome.counts.dropped > 0, c.expectDrops);
    EXPECT_EQ(outcome.counts.duplicated > 0, c.expectDuplicates);
    EXPECT_EQ(outcome.counts.reordered > 0, c.expectReorder);
    // Jitter may let datagrams overtake each other without a reorder being counted, so strict
    // order is required only without it.
    if (!c.expectReorder && c.impairment.jitterUs == 0) {
        EXPECT_EQ(outOfOrder, 0u);
    }
    if (c.expectReorder) {
        EXPECT_GT(outOfOrder, 0u);
    }
}

// Drop, duplicate and reorder are rates in 10000, so 500 means 5 percent; the delay is in
// microseconds.
LinkImpairment make(uint32_t seed, uint32_t drop, uint32_t duplicate, uint32_t reorder, uint32_t delayUs)
{
    LinkImpairment impairment;
    impairment.seed = seed;
    impairment.dropPer10k = drop;
    impairment.duplicatePer10k = duplicate;
    impairment.reorderPer10k = reorder;
    impairment.delayUs = delayUs;
    return impairment;
}

INSTANTIATE_TEST_SUITE_P(Cases, UdpRelayCaseTest,
                         ::testing::Values(RelayCase{"clean", make(1, 0, 0, 0, 0), false, false, false},
                                           RelayCase{"delayed", make(2, 0, 0, 0, 2000), false, false, false},
                                           RelayCase{"drop5pct", make(3, 500, 0, 0, 0), true, false, false},
                                           RelayCase{"duplicate5pct", make(4, 0, 500, 0, 0), false, true, false},
                                           RelayCase{"reorder5pct", make(5, 0, 0, 500, 0), false, false, true},
                                           RelayCase{"everything", make(6, 300, 300, 300, 500), true, true, true}),
                         [](const ::testing::TestParamInfo<RelayCase>& info) { return info.param.name; });

TEST(UdpRelayTest, OneSeedMakesTheSameDecisions)
{
    LinkImpairment impairment = make(42, 1000, 0, 0, 0);
    // Compares which numbers were lost, not how many, since two different seeds may well drop the
    // same amount.
    auto missing = [](const Outcome& outcome) {
        std::set<uint32_t> all;
        for (uint32_t i = 0; i < kDatagrams; ++i) {
            all.insert(i);
        }
        for (uint32_t value : outcome.arrived) {
            all.erase(value);
        }
        return all;
    };
    std::set<uint32_t> first = missing(runOneWay(impairment));
    std::set<uint32_t> second = missing(runOneWay(impairment));
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    impairment.seed = 43;
    EXPECT_NE(missing(runOneWay(impairment)), first) << "another seed decides otherwise";
}

TEST(UdpRelayTest, AnswersGoBackToTheClientFromTheRelay)
{
    Socket server;
    Socket client;
    UdpRelay relay(server.address(), LinkImpairment{});
    client.sendTo(7, relay.clientFacingAddress());
    uint32_t value = 0;
    sockaddr_in from{};
    // from now holds the address the relay uses towards the server, and the answer below goes
    // there.
    ASSERT_TRUE(server.receive(value, &from));
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(from.sin_port, relay.serverFacingAddress().sin_port) << "the server sees the relay as its peer";
    server.sendTo(8, from);
    // Overwrites from with the sender the client sees, which must be the address the client first
    // sent to.
    ASSERT_TRUE(client.receive(value, &from));
    EXPECT_EQ(value, 8u);
    EXPECT_EQ(from.sin_port, relay.clientFacingAddress().sin_port);
}

} // namespace
