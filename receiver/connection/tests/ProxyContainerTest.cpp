// The session's proxy container over the real legacy receiver system and SenderProxy, against the
// sender simulator over TLS: what it reads, the one connection its proxies share, rebuilding, and
// closing that connection when it goes.
#include "receiver/connection/tests/SenderFixture.h"

#include "core/LegacyProtocol/Factory/LegacyProtocolFactory.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "receiver/connection/ProxyContainer.h"
#include "receiver/connection/contract/testing/NullConnection.h"
#include "utilities/Log/testing/LogCapture.h"

#include <chrono>
#include <future>
#include <ostream>
#include <string>
#include <thread>

namespace ConnectionTesting {
namespace {

using Receiver::ProxyContainer;
using Utilities::Testing::LogCapture;

// Builds the client side of a session by hand against the simulator the base fixture provides: a
// network with one SSL adapter, a dialled sender proxy, and a receiver system whose wrappers are
// set up from that proxy. The tests hand the system and the sender proxy to a ProxyContainer, then
// look at both ends, through the proxies' cached connections here and the close callback at the
// simulator.
class ProxyContainerTest : public SenderFixture {
protected:
    void SetUp() override
    {
        SenderFixture::SetUp();
        // An adapter created with an empty name needs no configured endpoints, so it listens
        // nowhere.
        m_adapter = m_communicator->createObjectAdapter("");
        m_connection.net =
            std::make_shared<IceNetwork>(INetwork::AdapterList{{NetworkMode::ssl, m_adapter}}, NetworkMode::ssl,
                                         kTimeout, std::map<std::string, Ice::ObjectPrx>());
        m_senderProxy = dial();
        m_receiverSystem = LegacyProtocolFactory::createReceiverSystem(&m_connection);
        // This comes before any container is made: a container reads the system's wrappers on
        // construction and throws when one is missing.
        m_receiverSystem->initializeRemoteProxies(m_senderProxy);
    }
    void TearDown() override
    {
        // Released in the reverse of the order SetUp made them, and ahead of the base fixture's
        // own teardown.
        m_receiverSystem.reset();
        m_senderProxy.reset();
        m_connection.net.reset();
        SenderFixture::TearDown();
    }

    Ice::ObjectAdapterPtr m_adapter;
    // The receiver system is given this object's address. Being declared above m_receiverSystem,
    // it is also destroyed after it.
    NullConnection m_connection;
    std::shared_ptr<SenderProxy> m_senderProxy;
    std::shared_ptr<IReceiverSystem> m_receiverSystem;
};

TEST_F(ProxyContainerTest, ReadsEveryInterfaceAndTheyShareTheDialledConnection)
{
    const auto container = std::make_shared<ProxyContainer>(m_receiverSystem, m_senderProxy);
    ASSERT_TRUE(container->senderIntf());
    ASSERT_TRUE(container->displayIntf());
    EXPECT_TRUE(container->senderIntfOneway()->ice_isOneway());
    EXPECT_TRUE(container->displayIntfOneway()->ice_isOneway());
    EXPECT_TRUE(container->codecIntfOneway()->ice_isOneway());
    EXPECT_TRUE(container->codecIntf()->ice_isTwoway());
    EXPECT_EQ(container->senderProxy(), m_senderProxy);

    // Ice gives a proxy a cached connection only once it has been bound to one, so the four
    // proxies compared with the display's below each make a two-way call first.
    container->senderIntf()->sync();
    EXPECT_EQ(container->lens()->isLensEnabled(), false);
    EXPECT_EQ(container->codecIntf()->getQualityFactor(), 80);
    EXPECT_EQ(container->streamControl()->getSenderStatus(), "Active");
    const Ice::ConnectionPtr shared = container->displayIntf()->ice_getCachedConnection();
    ASSERT_TRUE(shared);
    for (const Ice::ObjectPrx& proxy :
         {Ice::ObjectPrx(container->senderIntf()), Ice::ObjectPrx(container->lens()),
          Ice::ObjectPrx(container->codecIntf()), Ice::ObjectPrx(container->streamControl())}) {
        EXPECT_EQ(proxy->ice_getCachedConnection(), shared) << proxy->ice_toString();
    }
    // Counted at the sender, so a second connection would show up even if no proxy here had it
    // cached.
    EXPECT_EQ(sender().connections().size(), 1u);
}

TEST_F(ProxyContainerTest, DestroyingItClosesTheSharedConnectionGracefully)
{
    auto container = std::make_shared<ProxyContainer>(m_receiverSystem, m_senderProxy);
    container->senderIntf()->sync();
    ASSERT_EQ(sender().connections().size(), 1u);
    IceUtil::Handle<CloseReason> reason = new CloseReason();
    // Set before the container goes, or the close could pass unnoticed.
    sender().connections().front()->setCloseCallback(reason);
    container.reset();
    // Ice reports CloseConnectionException to the peer of a graceful close. A connection that was
    // simply dropped would show as ConnectionLostException.
    EXPECT_EQ(reason->wait(), "::Ice::CloseConnectionException");
}

// A question still out when the set goes: a sender that answers it within the courtesy gets the
// graceful close after its answer; one that holds it keeps the close no longer than the courtesy.
struct HeldQuestionCase {
    const char* name;
    bool answers;
    // Passed to the container's constructor; it bounds how long destruction waits for the
    // outstanding question.
    std::chrono::milliseconds courtesy;
    // What the asking side ends with: the quality factor as text when an answer came, otherwise
    // the id of the Ice exception.
    std::string outcome;
    std::string closeAtSender;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const HeldQuestionCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProxyContainerCloseTest : public ProxyContainerTest, public ::testing::WithParamInterface<HeldQuestionCase> {};

TEST_P(ProxyContainerCloseTest, DestroyingItWithAQuestionOut)
{
    const HeldQuestionCase& param = GetParam();
    std::promise<void> arrived;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The handler takes its own copy of the shared future, which can be copied where a plain
    // future cannot. The promise is captured by reference and so has to outlive the call.
    SenderSimulator::Peer::holdNext("getQualityFactor", [&arrived, released, answers = param.answers] {
        arrived.set_value();
        if (answers) {
            // A slow sender: it answers a moment after the close began to wait for it.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } else {
            released.wait();
        }
    });
    auto container = std::make_shared<ProxyContainer>(m_receiverSystem, m_senderProxy, param.courtesy);
    // Taken out of the container beforehand, because the question's result is still collected
    // through it after the container is gone.
    const OrvCodec::ICodecIntfPrx codec = container->codecIntf();
    // Makes sure the connection is up before the callback is attached to it.
    container->senderIntf()->sync();
    ASSERT_EQ(sender().connections().size(), 1u);
    IceUtil::Handle<CloseReason> reason = new CloseReason();
    sender().connections().front()->setCloseCallback(reason);
    const Ice::AsyncResultPtr question = codec->begin_getQualityFactor();
    if (arrived.get_future().wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        SenderSimulator::Peer::holdNext("", nullptr);
        FAIL() << "the question never reached the sender";
    }
    // Destruction may block, so it runs on another thread. Done here, a close that waited for the
    // held answer would never reach the release below.
    auto destroyed = std::async(std::launch::async, [&container] { container.reset(); });
    // Less than the question's own time-out, which ends an unbounded close's wait as well.
    const bool beforeTheAnswer =
        destroyed.wait_for(std::chrono::milliseconds(kTimeout / 2)) == std::future_status::ready;
    // Only after the measurement, so a held question cannot have been answered while
    // beforeTheAnswer was being decided. The answering case does not wait on this.
    release.set_value();
    destroyed.get();
    EXPECT_TRUE(beforeTheAnswer) << "the close waited for the sender's answer";
    std::string outcome;
    try {
        outcome = std::to_string(codec->end_getQualityFactor(question));
    } catch (const Ice::Exception& e) {
        outcome = e.ice_id();
    }
    EXPECT_EQ(outcome, param.outcome);
    EXPECT_EQ(reason->wait(), param.closeAtSender);
}

// In the first case the answer comes after about 100 ms, well within the 3 s courtesy, so the
// caller reads 80 and the sender sees a graceful close. In the second the handler holds on past
// the 100 ms courtesy, so the question ends with the local close and the sender finds the
// connection lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyContainerCloseTest,
    ::testing::Values(HeldQuestionCase{"ASenderThatAnswersGetsItsGracefulClose", true, std::chrono::seconds(3), "80",
                                       "::Ice::CloseConnectionException"},
                      HeldQuestionCase{"AHeldQuestionKeepsItOnlyForTheCourtesy", false, std::chrono::milliseconds(100),
                                       "::Ice::ConnectionManuallyClosedException", "::Ice::ConnectionLostException"}),
    [](const ::testing::TestParamInfo<HeldQuestionCase>& info) { return std::string(info.param.name); });

TEST_F(ProxyContainerTest, AHolderKeepsItsSetWhileRebuildsSwapInAWholeNewOne)
{
    const auto container = std::make_shared<ProxyContainer>(m_receiverSystem, m_senderProxy);
    const auto before = container->codecProxy();
    std::atomic<bool> stop{false};
    std::atomic<int> incomplete{0};
    // Reads through the getters without pause while the main thread rebuilds; a null from any of
    // the three counts as a set seen half built.
    std::thread reader([&] {
        while (!stop) {
            if (!container->lens() || !container->displayIntf() || !container->codecIntf()) {
                ++incomplete;
            }
        }
    });
    for (int i = 0; i < 20; ++i) {
        container->initComponents();
        container->init();
    }
    // The reader loops until it sees this, so it has to precede the join.
    stop = true;
    reader.join();
    EXPECT_EQ(incomplete.load(), 0);
    EXPECT_TRUE(before);
}

// A receiver system as one that has not built its wrappers, or whose wrappers lost their proxies.
class EmptyReceiverSystem : public IReceiverSystem {
public:
    explicit EmptyReceiverSystem(std::shared_ptr<ISenderProxy> sender) : m_sender(std::move(sender)) {}
    IReceiverService& receiver() override { throw std::logic_error("unused"); }
    ICursorMediaPlaneService& cursorMediaPlane() override { throw std::logic_error("unused"); }
    void initializeRemoteProxies(std::shared_ptr<ISenderProxy>) override {}
    // The one getter that can return something, so a test can choose between a missing sender and
    // missing wrappers.
    std::shared_ptr<ISenderProxy> senderProxy() override { return m_sender; }
    std::shared_ptr<ICodecProxy> codecProxy() override { return nullptr; }
    std::shared_ptr<ILensProxy> lensProxy() override { return nullptr; }
    std::shared_ptr<ISenderDisplayProxy> displayProxy() override { return nullptr; }
    std::shared_ptr<IStreamControlProxy> streamControlProxy() override { return nullptr; }
    void createCursorMediaPlane(std::string) override {}
    void installReceiverService() override {}

private:
    std::shared_ptr<ISenderProxy> m_sender;
};

// In turn: a sender but no wrappers, a system without a sender although the second argument is
// valid, no system at all, and a complete system whose sender proxy has been closed. The last goes
// at the end because it closes the fixture's own proxy.
TEST_F(ProxyContainerTest, AMissingWrapperOrSenderFailsAsANullHandle)
{
    EXPECT_THROW(ProxyContainer(std::make_shared<EmptyReceiverSystem>(m_senderProxy), m_senderProxy),
                 IceUtil::NullHandleException);
    EXPECT_THROW(ProxyContainer(std::make_shared<EmptyReceiverSystem>(nullptr), m_senderProxy),
                 IceUtil::NullHandleException);
    EXPECT_THROW(ProxyContainer(nullptr, m_senderProxy), IceUtil::NullHandleException);
    m_senderProxy->close(false);
    EXPECT_THROW(ProxyContainer(m_receiverSystem, m_senderProxy), IceUtil::NullHandleException);
}

// The real system's wrappers with another sender proxy.
class OtherSenderSystem : public EmptyReceiverSystem {
public:
    OtherSenderSystem(std::shared_ptr<IReceiverSystem> real, std::shared_ptr<ISenderProxy> sender)
        : EmptyReceiverSystem(std::move(sender)), m_real(std::move(real))
    {
    }
    std::shared_ptr<ICodecProxy> codecProxy() override { return m_real->codecProxy(); }
    std::shared_ptr<ILensProxy> lensProxy() override { return m_real->lensProxy(); }
    std::shared_ptr<ISenderDisplayProxy> displayProxy() override { return m_real->displayProxy(); }
    std::shared_ptr<IStreamControlProxy> streamControlProxy() override { return m_real->streamControlProxy(); }

private:
    std::shared_ptr<IReceiverSystem> m_real;
};

TEST_F(ProxyContainerTest, WithoutACachedSenderConnectionDestroyingDoesNothingAndLogsNothing)
{
    // The sender's main proxy here differs from the display's in its time-out, so Ice gives it a
    // connection of its own, which nothing opens.
    const auto unused =
        std::make_shared<SenderProxy>(mainProxy(sender().proxy("ssl")), "127.0.0.1", sslPort(), kTimeout + 1);
    auto container =
        std::make_shared<ProxyContainer>(std::make_shared<OtherSenderSystem>(m_receiverSystem, unused), unused);
    ASSERT_FALSE(container->senderIntf()->ice_getCachedConnection());
    // Kept so that the test can check afterwards that this connection, which is not the sender
    // proxy's, was left alone.
    const Ice::ConnectionPtr display = container->displayIntf()->ice_getCachedConnection();
    ASSERT_TRUE(display);
    // Started just before the reset, so only what destruction logs is captured, down to debug
    // level.
    LogCapture capture(Utilities::Log::DEBUG);
    container.reset();
    EXPECT_TRUE(capture.lines().empty());
    // Ice's throwException() throws once a connection has closed, so silence means the display's
    // is still open.
    EXPECT_NO_THROW(display->throwException());
    // Destruction must not open a connection merely to close it.
    EXPECT_FALSE(unused->rawTwowayProxy()->ice_getCachedConnection());
}

} // namespace
} // namespace ConnectionTesting
