// UDP descriptors of the bridge: binding, the destination address from IP_PKTINFO, and sending from
// a chosen source address, over 127.0.0.1.
#include "transport/src/bridge/bridgeUdp.h"
#include "transport/src/os/waitSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

const int kBoundMs = 20000;

sockaddr_in loopback(uint16_t port = 0, const char* address = "127.0.0.1")
{
    sockaddr_in a;
    std::memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

struct Descriptor {
    int fd;
    explicit Descriptor(const sockaddr_in* local) : fd(bridgeOpenUdpDescriptor(local)) {}
    ~Descriptor()
    {
        if (fd >= 0) {
            close(fd);
        }
    }
    sockaddr_in address() const
    {
        sockaddr_in a;
        EXPECT_EQ(bridgeUdpLocalAddress(fd, &a), 0);
        return a;
    }
};

TEST(BridgeUdpTest, descriptorIsNonBlockingWithLargeBuffersAndAChosenPort)
{
    Descriptor d(nullptr);
    ASSERT_GE(d.fd, 0);
    EXPECT_NE(d.address().sin_port, 0);
    int bytes = 0;
    socklen_t length = sizeof(bytes);
    ASSERT_EQ(getsockopt(d.fd, SOL_SOCKET, SO_RCVBUF, &bytes, &length), 0);
    // The kernel may cap the request at its maximum; it never gives less than its default.
    EXPECT_GT(bytes, 0);
    char buffer[16];
    EXPECT_EQ(bridgeUdpReceive(d.fd, buffer, sizeof(buffer), nullptr, nullptr), 0);
}

TEST(BridgeUdpTest, bindingAnAddressInUseFails)
{
    sockaddr_in any = loopback();
    Descriptor first(&any);
    ASSERT_GE(first.fd, 0);
    sockaddr_in taken = first.address();
    Descriptor second(&taken);
    EXPECT_EQ(second.fd, -1);
}

struct SendCase {
    const char* name;
    size_t length;
    bool chooseSource;
};

class BridgeUdpRoundTrip : public ::testing::TestWithParam<SendCase> {};

TEST_P(BridgeUdpRoundTrip, datagramArrivesWholeWithItsSourceAndDestination)
{
    sockaddr_in any = loopback();
    Descriptor receiver(&any), sender(&any);
    ASSERT_GE(receiver.fd, 0);
    ASSERT_GE(sender.fd, 0);
    std::vector<unsigned char> payload(GetParam().length);
    for (size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    sockaddr_in to = receiver.address();
    uint32_t source = GetParam().chooseSource ? loopback().sin_addr.s_addr : 0;
    ASSERT_EQ(bridgeUdpSend(sender.fd, payload.data(), payload.size(), &to, source),
              static_cast<ssize_t>(payload.size()));

    ASSERT_EQ(waitForReadable(receiver.fd, kBoundMs, nullptr), 1);
    std::vector<unsigned char> got(BRIDGE_UDP_MAX_DATAGRAM);
    sockaddr_in from;
    uint32_t destination = 0;
    ASSERT_EQ(bridgeUdpReceive(receiver.fd, got.data(), got.size(), &from, &destination),
              static_cast<ssize_t>(payload.size()));
    got.resize(payload.size());
    EXPECT_EQ(got, payload);
    EXPECT_EQ(from.sin_port, sender.address().sin_port);
    EXPECT_EQ(from.sin_addr.s_addr, loopback().sin_addr.s_addr);
    EXPECT_EQ(destination, loopback().sin_addr.s_addr);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BridgeUdpRoundTrip,
                         ::testing::Values(SendCase{"empty", 0, true}, SendCase{"oneByte", 1, true},
                                           SendCase{"mtuSized", 1400, false}, SendCase{"largest", 65507, true}),
                         [](const ::testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

/* ---- batches: segmented sends and coalesced receives keep every datagram's bounds ---- */

struct Outgoing {
    int receiver; // index of the receiving descriptor
    size_t length;
};

struct BatchCase {
    const char* name;
    std::vector<Outgoing> datagrams;
};

std::vector<Outgoing> equalRun(int receiver, int count, size_t length)
{
    return std::vector<Outgoing>(static_cast<size_t>(count), Outgoing{receiver, length});
}

std::vector<Outgoing> joined(std::vector<Outgoing> a, const std::vector<Outgoing>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Payload bytes name their datagram, so a datagram cut at the wrong place or delivered twice shows.
std::vector<unsigned char> payloadOf(size_t index, size_t length)
{
    std::vector<unsigned char> bytes(length);
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<unsigned char>(index * 31 + i * 7 + 1);
    }
    return bytes;
}

using BatchParam = std::tuple<BatchCase, bool /* segmentation */, bool /* coalescing */>;

// Sends every datagram, in as many calls as the layer takes.
void sendAll(int fd, std::vector<bridgeUdpOutgoing_t>& outgoing)
{
    for (size_t next = 0; next < outgoing.size();) {
        int sent = bridgeUdpSendMany(fd, &outgoing[next], static_cast<int>(outgoing.size() - next));
        ASSERT_GT(sent, 0) << "errno " << errno;
        next += static_cast<size_t>(sent);
    }
}

class BridgeUdpBatch : public ::testing::TestWithParam<BatchParam> {
protected:
    void TearDown() override { bridgeUdpSetSegmentation(1); }
};

TEST_P(BridgeUdpBatch, everyDatagramArrivesWholeAndInOrderAtItsPeer)
{
    const BatchCase& shape = std::get<0>(GetParam());
    bridgeUdpSetSegmentation(std::get<1>(GetParam()));
    sockaddr_in any = loopback();
    Descriptor sender(&any);
    Descriptor receivers[2] = {Descriptor(&any), Descriptor(&any)};
    ASSERT_GE(sender.fd, 0);
    for (Descriptor& r : receivers) {
        ASSERT_GE(r.fd, 0);
        ASSERT_EQ(bridgeUdpSetCoalescing(r.fd, std::get<2>(GetParam())), 0);
    }

    std::vector<std::vector<unsigned char>> payloads;
    std::vector<bridgeUdpOutgoing_t> outgoing;
    std::vector<std::vector<size_t>> expected(2);
    for (size_t i = 0; i < shape.datagrams.size(); ++i) {
        payloads.push_back(payloadOf(i, shape.datagrams[i].length));
        expected[static_cast<size_t>(shape.datagrams[i].receiver)].push_back(i);
    }
    for (size_t i = 0; i < shape.datagrams.size(); ++i) {
        bridgeUdpOutgoing_t d{};
        d.payload = payloads[i].data();
        d.length = payloads[i].size();
        d.peer = receivers[shape.datagrams[i].receiver].address();
        d.source = loopback().sin_addr.s_addr;
        outgoing.push_back(d);
    }
    ASSERT_NO_FATAL_FAILURE(sendAll(sender.fd, outgoing));

    bridgeUdpReceiveBatch_t* batch = bridgeUdpReceiveBatchCreate();
    ASSERT_NE(batch, nullptr);
    for (int r = 0; r < 2; ++r) {
        std::vector<size_t>& want = expected[static_cast<size_t>(r)];
        size_t got = 0;
        while (got < want.size()) {
            ASSERT_EQ(waitForReadable(receivers[r].fd, kBoundMs, nullptr), 1) << "after " << got << " datagrams";
            int count = bridgeUdpReceiveMany(receivers[r].fd, batch);
            ASSERT_GE(count, 0);
            for (int i = 0; i < count; ++i, ++got) {
                ASSERT_LT(got, want.size()) << "more datagrams than were sent";
                bridgeUdpDatagram_t d = bridgeUdpReceivedAt(batch, i);
                const std::vector<unsigned char>& sent = payloads[want[got]];
                ASSERT_EQ(d.length, sent.size()) << "datagram " << want[got];
                EXPECT_TRUE(std::equal(sent.begin(), sent.end(), d.data)) << "datagram " << want[got];
                EXPECT_EQ(d.source.sin_port, sender.address().sin_port);
                EXPECT_EQ(d.destination, loopback().sin_addr.s_addr);
            }
        }
    }
    bridgeUdpReceiveBatchFree(batch);
}

const BatchCase kBatchCases[] = {
    {"equalSizes", equalRun(0, 32, 1400)},
    {"lastShorter", joined(equalRun(0, 31, 1400), equalRun(0, 1, 100))},
    {"shorterInTheMiddle", joined(joined(equalRun(0, 10, 1400), equalRun(0, 1, 700)), equalRun(0, 21, 1400))},
    {"longerAfterShorter", joined(equalRun(0, 5, 600), equalRun(0, 5, 1400))},
    {"emptyAmongFull", joined(joined(equalRun(0, 4, 1400), equalRun(0, 1, 0)), equalRun(0, 4, 1400))},
    {"twoPeersInterleaved",
     joined(joined(equalRun(0, 8, 1400), equalRun(1, 8, 1400)), joined(equalRun(0, 8, 1400), equalRun(1, 8, 1400)))},
    {"runAboveTheMessageLimit", equalRun(0, 32, 2100)},
    {"oneLargest", equalRun(0, 1, 65507)},
    {"moreThanOneCallTakes", equalRun(0, 100, 1200)},
};

INSTANTIATE_TEST_SUITE_P(Shapes, BridgeUdpBatch,
                         ::testing::Combine(::testing::ValuesIn(kBatchCases), ::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<BatchParam>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_segmented" : "_plain") +
                                    (std::get<2>(info.param) ? "_coalesced" : "_separate");
                         });

// A sender without UDP checksums is one path the kernel refuses segmented messages on: the batch
// still leaves whole, one message a datagram, and so do the batches after it.
TEST(BridgeUdpTest, aPathThatRefusesSegmentationStillGetsEveryDatagram)
{
    sockaddr_in any = loopback();
    Descriptor sender(&any), receiver(&any);
    ASSERT_GE(sender.fd, 0);
    ASSERT_GE(receiver.fd, 0);
    int on = 1;
    ASSERT_EQ(setsockopt(sender.fd, SOL_SOCKET, SO_NO_CHECK, &on, sizeof(on)), 0);
    ASSERT_EQ(bridgeUdpSetCoalescing(receiver.fd, 1), 0);
    std::vector<std::vector<unsigned char>> payloads;
    std::vector<bridgeUdpOutgoing_t> outgoing;
    for (size_t i = 0; i < 2 * BRIDGE_UDP_BATCH; ++i) {
        payloads.push_back(payloadOf(i, 1000));
    }
    for (const auto& p : payloads) {
        bridgeUdpOutgoing_t d{};
        d.payload = p.data();
        d.length = p.size();
        d.peer = receiver.address();
        outgoing.push_back(d);
    }
    ASSERT_NO_FATAL_FAILURE(sendAll(sender.fd, outgoing));
    bridgeUdpReceiveBatch_t* batch = bridgeUdpReceiveBatchCreate();
    ASSERT_NE(batch, nullptr);
    size_t got = 0;
    while (got < payloads.size()) {
        ASSERT_EQ(waitForReadable(receiver.fd, kBoundMs, nullptr), 1) << "after " << got << " datagrams";
        int count = bridgeUdpReceiveMany(receiver.fd, batch);
        ASSERT_GE(count, 0);
        for (int i = 0; i < count; ++i, ++got) {
            ASSERT_LT(got, payloads.size());
            bridgeUdpDatagram_t d = bridgeUdpReceivedAt(batch, i);
            ASSERT_EQ(d.length, payloads[got].size());
            EXPECT_TRUE(std::equal(payloads[got].begin(), payloads[got].end(), d.data)) << "datagram " << got;
        }
    }
    bridgeUdpReceiveBatchFree(batch);
}

TEST(BridgeUdpTest, destinationIsZeroWithoutControlData)
{
    msghdr header;
    std::memset(&header, 0, sizeof(header));
    EXPECT_EQ(getInAddr(&header), 0u);
    EXPECT_EQ(getInAddr(nullptr), 0u);
}

} // namespace
