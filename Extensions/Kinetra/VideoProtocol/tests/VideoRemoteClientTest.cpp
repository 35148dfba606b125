/*
 * Drives VideoRemoteClient through connect and disconnect against scripted protocols and checks
 * its results, the issues it reports and the order of its calls. The fixture's client() builds the
 * client around a factory that hands back a given list, and the protocols in that list write to
 * one journal owned by the fixture, so a test can compare the exact sequence. Reported issues land
 * in the fixture's connection, which also carries the flag that stops a connect. The last test
 * runs against the real factory instead, to see its refusals come through the client.
 */
#include "Extensions/Kinetra/VideoProtocol/VideoRemoteClient.h"
#include "Extensions/Kinetra/VideoProtocol/testing/VideoHost.h"

#include "receiver/extensions/Features.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/TransportProtocolMismatchException.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// A protocol that answers connect as scripted and writes every call into a shared journal.
class ScriptedProtocol : public IProtocol {
public:
    ScriptedProtocol(std::string name, ClientConnectResult result, std::vector<std::string>& journal)
        : m_name(std::move(name)), m_result(result), m_journal(journal)
    {
    }
    ClientConnectResult connect() override
    {
        // Written before the hook and the throw, so that an attempt that fails by exception still
        // leaves its entry.
        m_journal.push_back("connect " + m_name);
        // The hook runs ahead of both outcomes, so a change it makes to the connection is in place
        // when the client looks at the result.
        if (duringConnect) {
            duringConnect();
        }
        if (throws) {
            throw Utilities::Exception("sender gone");
        }
        return m_result;
    }
    void disconnect() override { m_journal.push_back("disconnect " + m_name); }
    std::string id() override { return m_name; }

    bool throws = false;
    // Runs inside connect, as what happens to the connection while the generation asks the sender.
    std::function<void()> duringConnect;

private:
    std::string m_name;
    ClientConnectResult m_result;
    // A reference, so the journal must outlive each protocol, including the disconnect that the
    // client's destructor makes.
    std::vector<std::string>& m_journal;
};

// Hands out the scripted list and keeps what it was asked with.
class ScriptedFactory : public ProtocolFactory {
public:
    explicit ScriptedFactory(std::vector<IProtocolPtr> protocols) : m_protocols(std::move(protocols)) {}
    std::vector<IProtocolPtr> create(ConnectionHolder holder, const std::shared_ptr<ICompositor>& compositor,
                                     const std::shared_ptr<IReceiverSystem>& legacy) override
    {
        // Until create runs, the holder keeps its null connection; a test reads that as "the
        // factory was not asked".
        askedHolder = holder;
        askedCompositor = compositor;
        askedLegacy = legacy;
        // Returns a copy of the list that shares the protocol objects, so a second connect gets
        // the same protocols again.
        return m_protocols;
    }

    ConnectionHolder askedHolder;
    std::shared_ptr<ICompositor> askedCompositor;
    std::shared_ptr<IReceiverSystem> askedLegacy;

private:
    std::vector<IProtocolPtr> m_protocols;
};

class VideoRemoteClientTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedProtocol> protocol(const std::string& name, ClientConnectResult result)
    {
        return std::make_shared<ScriptedProtocol>(name, result, m_journal);
    }
    // Builds a fresh client with the compositor already set and destroys the one from an earlier
    // call. The reference returned is good until the next call or until m_client is reset.
    VideoRemoteClient& client(std::vector<IProtocolPtr> protocols)
    {
        auto factory = std::make_unique<ScriptedFactory>(std::move(protocols));
        // Taken before the move, since the client owns the factory afterwards; the pointer is
        // valid as long as that client lives.
        m_factory = factory.get();
        m_client = std::make_unique<VideoRemoteClient>(&m_connection, std::move(factory));
        m_client->setCompositor(m_compositor);
        return *m_client;
    }

    std::vector<std::string> m_journal;
    KinetraTesting::ReportingConnection m_connection{nullptr};
    std::shared_ptr<DecodeTesting::RecordingCompositor> m_compositor =
        std::make_shared<DecodeTesting::RecordingCompositor>();
    ScriptedFactory* m_factory = nullptr;
    // Declared last so that it is destroyed first: its destructor may still disconnect a protocol,
    // which writes to the journal above.
    std::unique_ptr<VideoRemoteClient> m_client;
};

TEST_F(VideoRemoteClientTest, DescribesItselfToTheHost)
{
    VideoRemoteClient& subject = client({});
    EXPECT_EQ(subject.getId(), "VideoRemoteClient");
    // The literal pins the number itself (25 = 16 + 8 + 1), while the next check pins the flags it
    // is made of; renumbering a flag breaks the first even if the second still holds.
    EXPECT_EQ(subject.features(), 25u);
    EXPECT_EQ(subject.features(), unsigned(Features::RemoteClient | Features::Video | Features::LegacyProtocol));
    EXPECT_EQ(subject.mode(), 1u);
    EXPECT_EQ(subject.getMode(), 1u);
    EXPECT_EQ(subject.getCompositor(), m_compositor);
    EXPECT_EQ(subject.uniqueId().size(), 36u);
}

TEST_F(VideoRemoteClientTest, RefusesWhatItCannotUse)
{
    VideoRemoteClient& subject = client({});
    // The null pointers are typed so that each row picks one overload of initialize; a bare
    // nullptr would fit both and not compile.
    const struct {
        std::function<void()> call;
        const char* message;
    } rows[] = {
        {[&] { subject.setCompositor(nullptr); }, "VideoRemoteClient::setCompositor - Invalid compositor supplied"},
        {[&] { subject.initialize(std::shared_ptr<IReceiverSystem>()); },
         "VideoRemoteClient::initialize - Invalid legacy system supplied"},
        {[&] { subject.initialize(std::shared_ptr<ISenderSystem>()); },
         "VideoRemoteClient::initialize - Invalid intiialize called on object"},
        {[&] { VideoRemoteClient(nullptr, std::make_unique<ProtocolFactory>()); }, "Invalid connection object"},
    };
    for (const auto& row : rows) {
        try {
            row.call();
            // Reached when the call did not throw. It records the failure without leaving the
            // loop, so the remaining rows still run.
            ADD_FAILURE() << row.message;
        } catch (const Utilities::Exception& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
    // The refused null must not have replaced the compositor set by client().
    EXPECT_EQ(subject.getCompositor(), m_compositor);
}

TEST_F(VideoRemoteClientTest, EveryFailureIsReportedInOrderAndNoneStaysActive)
{
    VideoRemoteClient& subject = client(
        {protocol("First", ClientConnectResult::NotSupported), protocol("Second", ClientConnectResult::NotAuthorized)});
    // Neither protocol answered ConnectFailed: the client returns its own result for the whole
    // attempt, and the separate reasons show up just in the issues.
    EXPECT_EQ(subject.connect(), ClientConnectResult::ConnectFailed);
    const auto issues = m_connection.issues();
    // Fatal on purpose, because the lines below index both issues.
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].message, "Failed to connect protocol [First] result = NotSupported");
    EXPECT_EQ(issues[1].message, "Failed to connect protocol [Second] result = NotAuthorized");
    for (const auto& issue : issues) {
        EXPECT_EQ(issue.recommendation, 0);
        EXPECT_EQ(issue.reporter, subject.uniqueId());
    }
    // With no protocol kept there is nothing to disconnect, so the journal holds the two connects
    // and no more.
    subject.disconnect();
    EXPECT_THAT(m_journal, ElementsAre("connect First", "connect Second"));
}

TEST_F(VideoRemoteClientTest, TheFirstThatConnectsIsKeptAndTheRestAreNeverTried)
{
    // Has to exist before connect runs, or the line naming the chosen protocol would not be
    // captured.
    Utilities::Testing::LogCapture log;
    VideoRemoteClient& subject = client({protocol("Media", ClientConnectResult::ConnectFailed),
                                         protocol("Display", ClientConnectResult::Connected),
                                         protocol("Never", ClientConnectResult::Connected)});
    EXPECT_EQ(subject.connect(), ClientConnectResult::Connected);
    // The one issue is for Media; a success reports none.
    EXPECT_EQ(m_connection.issues().size(), 1u);
    EXPECT_TRUE(log.anyLineHolds("VideoRemoteClient::connect -  Using internal protocol: Display\n"));

    // The factory was asked for this connection on behalf of this client.
    EXPECT_EQ(m_factory->askedHolder.connection, &m_connection);
    EXPECT_EQ(m_factory->askedHolder.uniqueId, subject.uniqueId());
    EXPECT_EQ(m_factory->askedCompositor, m_compositor);

    subject.disconnect();
    // The first disconnect let go of Display, so the repeat must add no second entry to the
    // journal.
    subject.disconnect();
    EXPECT_THAT(m_journal, ElementsAre("connect Media", "connect Display", "disconnect Display"));
}

// An empty list is told apart from a list whose protocols all failed: it throws, where the other
// returns ConnectFailed.
TEST_F(VideoRemoteClientTest, NoApplicableGenerationIsAProtocolMismatch)
{
    VideoRemoteClient& subject = client({});
    try {
        subject.connect();
        ADD_FAILURE() << "an empty selection must not connect";
    } catch (const Utilities::TransportProtocolMismatchException& e) {
        EXPECT_STREQ(e.what(), "No valid video protocol to connect with");
    }
    subject.disconnect();
    EXPECT_THAT(m_journal, IsEmpty());
}

// A connect stopped before the client's turn, or while a generation's calls failed under the stop,
// tries nothing more: the factory, whose choice asks the sender, is not asked, and no later
// generation connects. The client's connect fails.
TEST_F(VideoRemoteClientTest, AStoppedConnectTriesNoFurtherGeneration)
{
    const struct {
        const char* name;
        bool stoppedBefore;
        std::vector<std::string> journal;
        bool factoryAsked;
    } rows[] = {
        {"stoppedBeforeTheClient", true, {}, false},
        {"stoppedDuringTheFirstGeneration", false, {"connect First"}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The previous row's client is destroyed later, inside client(), but it kept no connected
        // protocol and so adds nothing to the cleared journal.
        m_journal.clear();
        // Both rows share the connection, so the flag is set anew for each; otherwise a stop from
        // an earlier row would carry over.
        m_connection.connectStopped = row.stoppedBefore;
        auto first = protocol("First", ClientConnectResult::ConnectFailed);
        // Set in both rows, but it has an effect just where First is reached, which is the second
        // row.
        first->duringConnect = [this] { m_connection.connectStopped = true; };
        // Second is scripted to succeed, so trying it by mistake would change both the result and
        // the journal.
        VideoRemoteClient& subject = client({first, protocol("Second", ClientConnectResult::Connected)});
        EXPECT_EQ(subject.connect(), ClientConnectResult::ConnectFailed);
        EXPECT_EQ(m_factory->askedHolder.connection != nullptr, row.factoryAsked);
        EXPECT_THAT(m_journal, ElementsAreArray(row.journal));
    }
}

// A returned failure moves the client on to the next protocol; an exception leaves connect at
// once, with Later untried and no issue reported by the client.
TEST_F(VideoRemoteClientTest, AProtocolThatThrowsEndsTheAttempt)
{
    auto throwing = protocol("Throwing", ClientConnectResult::Connected);
    throwing->throws = true;
    VideoRemoteClient& subject = client({throwing, protocol("Later", ClientConnectResult::Connected)});
    EXPECT_THROW(subject.connect(), Utilities::Exception);
    EXPECT_THAT(m_journal, ElementsAre("connect Throwing"));
    EXPECT_THAT(m_connection.issues(), IsEmpty());
}

TEST_F(VideoRemoteClientTest, ASecondConnectReleasesTheFirstProtocolAndDestructionDisconnects)
{
    VideoRemoteClient& subject = client({protocol("Only", ClientConnectResult::Connected)});
    EXPECT_EQ(subject.connect(), ClientConnectResult::Connected);
    // The client disconnects the protocol it holds before it connects again, which gives the
    // "disconnect Only" between the two connects.
    EXPECT_EQ(subject.connect(), ClientConnectResult::Connected);
    // Destroys the client before the journal is compared, so that the last disconnect is in it.
    m_client.reset();
    EXPECT_THAT(m_journal, ElementsAre("connect Only", "disconnect Only", "connect Only", "disconnect Only"));
}

TEST_F(VideoRemoteClientTest, TheRealFactoryRefusesAClientThatWasNotGivenItsParts)
{
    // Built by hand, because client() would install the scripted factory and set the compositor.
    VideoRemoteClient subject(&m_connection, std::make_unique<ProtocolFactory>());
    try {
        subject.connect();
        ADD_FAILURE() << "connect without a compositor";
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "ProtocolFactory::create - Invalid compositor object");
    }
    // With the compositor supplied, the next connect gets past that check and fails on the legacy
    // system, which shows the order of the two checks.
    subject.setCompositor(m_compositor);
    EXPECT_THROW(
        {
            try {
                subject.connect();
            } catch (const Utilities::Exception& e) {
                EXPECT_STREQ(e.what(), "ProtocolFactory::create - Invalid legacy system object");
                // Rethrown for the outer EXPECT_THROW: the inner catch checks the text, the outer
                // macro proves that something was thrown at all.
                throw;
            }
        },
        Utilities::Exception);
}

} // namespace
