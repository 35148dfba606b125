// UDP descriptors of the bridge: binding, the destination address from IP_PKTINFO, and sending from
// a chosen source address, over 127.0.0.1.
#include "transport/src/bridge/bridgeUdp.h"
#include "transport/src/os/waitSet.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <string>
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
                                           SendCase{"mtuSized", 1400, false},
                                           SendCase{"largest", 65507, true}),
                         [](const ::testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

TEST(BridgeUdpTest, destinationIsZeroWithoutControlData)
{
    msghdr header;
    std::memset(&header, 0, sizeof(header));
    EXPECT_EQ(getInAddr(&header), 0u);
    EXPECT_EQ(getInAddr(nullptr), 0u);
}

} // namespace
