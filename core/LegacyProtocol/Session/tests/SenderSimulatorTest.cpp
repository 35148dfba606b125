// The simulator's scripts, as the receiver's tests rely on them: dropped operations answer as an
// older sender does, device proxies can name another address, and operations can raise the
// Slice user exceptions; a stopped simulator refuses dials and keeps its ports for its restart.

#include "core/LegacyProtocol/Session/tests/SessionFixture.h"

#include <SenderSessionIceIntf.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace SenderSimulator {
namespace {

class SenderSimulatorTest : public SessionFixture {
protected:
    OrvCore::SenderSessionIceIntfPrx sender() const
    {
        return OrvCore::SenderSessionIceIntfPrx::uncheckedCast(factoryPeer());
    }
};

TEST_P(SenderSimulatorTest, DroppedOperationsDoNotExistOnLaterDevicePeers)
{
    m_simulator->dropOperations({"getSessionId"});
    const auto device = OrvCore::DeviceSessionIceIntfPrx::uncheckedCast(sender()->createKeybdMouseDevice());
    EXPECT_THROW(device->getSessionId(), Ice::OperationNotExistException);
    EXPECT_EQ(device->getSessionName(), "SenderSimulator");
}

TEST_P(SenderSimulatorTest, DeviceProxiesNameTheAdvertisedAddress)
{
    const auto plain = sender()->createPenDevice();
    EXPECT_NE(plain->ice_toString().find(m_simulator->endpoint(protocol())), std::string::npos);
    m_simulator->advertise("192.0.2.1", 4001);
    const auto wrong = sender()->createPenDevice();
    EXPECT_NE(wrong->ice_toString().find(protocol() + " -h 192.0.2.1 -p 4001"), std::string::npos)
        << wrong->ice_toString();
}

TEST_P(SenderSimulatorTest, OperationsRaiseTheUserExceptionTheyAreGiven)
{
    m_simulator->factory().failWith("createClipboardDevice", [] { throw OrvCore::SessionAuthorizeException(); });
    EXPECT_THROW(sender()->createClipboardDevice(), OrvCore::SessionAuthorizeException);
}

// What another socket of the machine gets on 127.0.0.1 and the port: 0, or the errno of the bind
// (a plain bind without address reuse, as a connection's own port is taken) or of the connect.
int bindError(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const int error = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

int connectError(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const int error = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

TEST_P(SenderSimulatorTest, AStoppedSimulatorRefusesDialsAndKeepsItsPortUntilStart)
{
    const std::string endpoint = m_simulator->endpoint(protocol());
    const int port = std::stoi(endpoint.substr(endpoint.find(" -p ") + 4));
    m_simulator->stop();
    EXPECT_EQ(connectError(port), ECONNREFUSED);
    // Parallel tests bind and dial all the time; none may take the port before the restart.
    EXPECT_EQ(bindError(port), EADDRINUSE);
    m_simulator->start();
    EXPECT_EQ(connectError(port), 0);
    EXPECT_NE(sender()->createPenDevice()->ice_toString().find(endpoint), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Protocols, SenderSimulatorTest, ::testing::Values("tcp", "ssl"),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace SenderSimulator
