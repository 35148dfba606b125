// The socket functions over the transport library's calls: addresses the transport cannot carry,
// closed handles, and failures that must leave every socket closed exactly once.
#include "vessasocket/src/Network.h"
#include "vessasocket/src/Acceptor.h"
#include "vessasocket/src/EndpointI.h"
#include "vessasocket/src/TransportCalls.h"
#include "vessasocket/src/tests/testing/TransportKeeper.h"

#include <Ice/Ice.h>
#include <gtest/gtest.h>

#include <ostream>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace IceVessaSocket;

IceInternal::Address address(const char* host, int port)
{
    IceInternal::Address a = IceInternal::getNumericAddress(host);
    IceInternal::setPort(a, port);
    return a;
}

struct FamilyCase {
    const char* name;
    const char* host;
    bool server;
};

// Cases are shown by name in test listings.
void PrintTo(const FamilyCase& c, std::ostream* os)
{
    *os << c.name;
}

class Ipv6AddressTest : public ::testing::TestWithParam<FamilyCase> {};

// The transport speaks IPv4; an IPv6 address must be refused whole, never cut to 16 bytes.
TEST_P(Ipv6AddressTest, IsRefusedNotTruncated)
{
    const FamilyCase& c = GetParam();
    try {
        createVessaSocket(address(c.host, 4061), c.server);
        FAIL() << "a socket for " << c.host;
    } catch (const Ice::SocketException& ex) {
        EXPECT_EQ(ex.error, EAFNOSUPPORT);
    }
}

INSTANTIATE_TEST_SUITE_P(Addresses, Ipv6AddressTest,
                         ::testing::Values(FamilyCase{"LoopbackClient", "::1", false},
                                           FamilyCase{"LoopbackServer", "::1", true},
                                           FamilyCase{"LinkLocalClient", "fe80::1234:5678:9abc:def0", false},
                                           FamilyCase{"GlobalServer", "2001:db8::1", true}),
                         [](const ::testing::TestParamInfo<FamilyCase>& info) { return std::string(info.param.name); });

TEST(NetworkTest, ClosedHandleDescribesItselfAndKeepsErrno)
{
    SocketHandlePtr none = new SocketHandle(0);
    EXPECT_EQ(vessaFdToString(none), "<closed>");
    EXPECT_EQ(vessaFdToString(0), "<closed>");
    std::string local = "x";
    std::string remote = "y";
    int localPort = 0;
    int remotePort = 0;
    vessaFdToAddressAndPort(none, local, localPort, remote, remotePort);
    EXPECT_EQ(local, "");
    EXPECT_EQ(remote, "");
    EXPECT_EQ(localPort, -1);
    EXPECT_EQ(remotePort, -1);
    errno = EMSGSIZE;
    closeVessaSocketNoThrow(none);
    closeVessaSocketNoThrow(0);
    EXPECT_EQ(errno, EMSGSIZE);
}

// The cases below need the transport library running.
class NetworkTransportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(VessaSocketTesting::keepTransportRunning(), ""); }
};

// A failed connect closes its socket; closing it again later must not touch a socket that the
// library made meanwhile, even one with the same handle value.
TEST_F(NetworkTransportTest, FailedConnectClosesOnceAndSparesLaterSockets)
{
    // A listener that is closed at once leaves a port nobody answers on.
    SocketHandlePtr listener = createVessaSocket(address("127.0.0.1", 0), true);
    IceInternal::Address deadAddress;
    vessaFdToLocalAddress(listener, deadAddress);
    listener->close();

    SocketHandlePtr client = createVessaSocket(deadAddress, false);
    EXPECT_THROW(doVessaConnect(client, deadAddress), Ice::LocalException);
    EXPECT_TRUE(client->closed());

    SocketHandlePtr later = createVessaSocket(address("127.0.0.1", 0), true);
    closeVessaSocketNoThrow(client);
    closeVessaSocket(client);
    IceInternal::Address laterAddress;
    EXPECT_NO_THROW(vessaFdToLocalAddress(later, laterAddress));
    EXPECT_FALSE(later->closed());
    later->close();
}

TEST_F(NetworkTransportTest, SocketLimitIsASocketException)
{
    std::vector<SocketHandlePtr> sockets;
    bool refused = false;
    for (int i = 0; i <= VESSA_MAX_SOCKETS && !refused; ++i) {
        try {
            sockets.push_back(createVessaSocket(address("127.0.0.1", 0), true));
        } catch (const Ice::SocketException&) {
            refused = true;
        }
    }
    EXPECT_TRUE(refused);
    EXPECT_LE(sockets.size(), static_cast<size_t>(VESSA_MAX_SOCKETS));
    for (size_t i = 0; i < sockets.size(); ++i) {
        sockets[i]->close();
    }
    // The closed sockets' slots come back once the transport's cleanup thread has freed them,
    // after its grace period; the next case needs them.
    for (int i = 0; i < 5000; ++i) {
        try {
            createVessaSocket(address("127.0.0.1", 0), true)->close();
            break;
        } catch (const Ice::SocketException&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

TEST_F(NetworkTransportTest, AcceptAfterCloseIsRefused)
{
    Ice::InitializationData init;
    init.properties = VessaSocketTesting::pluginProperties();
    Ice::CommunicatorHolder ic(Ice::initialize(init));
    IceVessaSocket::EndpointIPtr endpoint = IceVessaSocket::EndpointIPtr::dynamicCast(
        ic->stringToProxy("echo:vessasocket -h 127.0.0.1 -p 0")->ice_getEndpoints().at(0));
    ASSERT_TRUE(endpoint);
    IceInternal::AcceptorPtr acceptor = endpoint->acceptor("adapter");
    EXPECT_THROW(acceptor->accept(), IceUtil::NullHandleException) << "not listening yet";
    IceInternal::EndpointIPtr published = acceptor->listen();
    EXPECT_NE(published->toString().find(" -p "), std::string::npos);
    EXPECT_EQ(published->toString().find(" -p 0 "), std::string::npos) << "the chosen port is published";
    acceptor->close();
    EXPECT_THROW(acceptor->accept(), Ice::SocketException);
}

} // namespace
