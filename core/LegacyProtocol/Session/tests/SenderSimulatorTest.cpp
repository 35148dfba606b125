// The simulator's scripts, as the receiver's tests rely on them: dropped operations answer as an
// older sender does, device proxies can name another address, and operations can raise the
// Slice user exceptions.

#include "core/LegacyProtocol/Session/tests/SessionFixture.h"

#include <SenderSessionIceIntf.h>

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

INSTANTIATE_TEST_SUITE_P(Protocols, SenderSimulatorTest, ::testing::Values("tcp", "ssl"),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace SenderSimulator
