/*
 * Checks the Ice properties that initIceProperties builds from the settings table and the
 * administrator's file, the levels at which IceMessageLogger writes, and what those properties do
 * in a real TLS connection. The fixture redirects the global iceConfigFile into a scratch folder
 * and makes the table. A test puts its settings or its file in place first and then calls
 * initIceProperties, because the returned property set reflects what it finds at that moment.
 * Warnings are observed through a LogCapture, which has to exist before the call that logs them.
 */
#include "receiver/shell/IceProperties.h"
#include "receiver/globals/Globals.h"
#include "receiver/shell/PropertySources.h"
#include "receiver/shell/ReceiverApplication.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "receiver/security/CertificateStore.h"
#include "receiver/security/SignatureVerifier.h"
#include "receiver/security/testing/ScriptedSenderSecurity.h"
#include "utilities/Log/IceMessageLogger.h"
#include "utilities/Log/testing/LogCapture.h"

#include <Ice/Ice.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

using LegacyProtocol::Testing::TestPki;
using Utilities::Testing::LogCapture;

namespace {

// iceConfigFile is a process-wide global, so the fixture saves the old path in SetUp and puts it
// back in TearDown. Otherwise later tests would go on reading from this test's scratch folder.
class IcePropertiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        m_folder = SettingsTestEnvironment::makeScratchFolder();
        m_savedIceConfig = Receiver::Globals::iceConfigFile;
        // Just the path is set here. A test that wants administrator overrides writes the file
        // itself, before it calls initIceProperties.
        Receiver::Globals::iceConfigFile = m_folder + "/iceconfig";
        m_table = Receiver::initializePropertiesSystem();
    }
    void TearDown() override
    {
        Receiver::Globals::iceConfigFile = m_savedIceConfig;
        // m_table keeps its own reference to the table until the fixture object is destroyed; this
        // call clears the global accessor, so that the next test's SetUp builds a new one.
        PropertiesGlobalAccessor::ClearInstance();
    }
    void set(const std::string& key, const std::string& value)
    {
        m_table->setPropertyValue(key, value, Utilities::IProperty::USER_CONFIG);
    }

    std::string m_folder;
    std::string m_savedIceConfig;
    std::shared_ptr<Receiver::UserProperties> m_table;
};

// The values every communicator of the program starts with, whatever the security choice.
const std::map<std::string, std::string> COMMON = {
    {"Ice.MessageSizeMax", "2048"},
    {"Ice.Default.Timeout", "5000"},
    {"Ice.Override.ConnectTimeout", "5000"},
    {"Ice.Override.CloseTimeout", "1000"},
    {"Ice.Plugin.IceSSL", "1"},
    {"Ice.Warn.Connections", "0"},
    {"IceSSL.Trace.Security", "0"},
    {"Ice.Trace.Network", "0"},
    {"Ice.Trace.Protocol", "0"},
    {"Ice.Default.EncodingVersion", "1.0"},
    {"Ice.IPv6", "0"},
    {"IceSSL.CertStoreLocation", "CurrentUser"},
    {"IceSSL.UsePlatformCAs", "1"},
    {"IceSSL.CAs", ""},
    {"Ice.Plugin.IceVessaSocket", "1"},
    {"IceVessaSocket.vessaUDP.mtu", "1000"},
    {"IceVessaSocket.vessaQ.tlr", "4"},
    {"IceVessaSocket.vessaQ.opMode", "1"},
    {"IceVessaSocket.vessaUDP.ccMode", "1"},
    {"Ice.Default.Host", "127.0.0.1"},
    {"Ice.RetryIntervals", "-1"},
    {"Ice.ACM.Client.Timeout", "0"},
    {"Ice.ACM.Server.Timeout", "0"},
    {"Receiver.Endpoints", "ssl -p 0"},
    {"Ice.ThreadPool.Client.Size", "4"},
    {"Ice.ThreadPool.Client.SizeMax", "4"},
    {"Ice.ThreadPool.Client.SizeWarn", "0"},
    {"Ice.ThreadPool.Client.Serialize", "1"},
    {"Ice.ThreadPool.Server.Size", "4"},
    {"Ice.ThreadPool.Server.SizeMax", "4"},
    {"Ice.ThreadPool.Server.SizeWarn", "0"},
    {"Ice.ThreadPool.Server.Serialize", "1"},
    {"IceSSL.VerifyDepthMax", "0"},
    {"IceSSL.VerifyPeer", "0"},
    {"IceSSL.CheckCertName", "0"},
    {"Ice.Admin.Enabled", "1"},
    {"Ice.Admin.Facets", "Metrics"},
    {"IceMX.Metrics.MetricsByRemoteHost.Map.Connection.GroupBy", "remoteHost"},
};

// One row of the security choice. The flag warns is compared with whether any captured line holds
// WARN, so a row with false also fails on a warning that has nothing to do with security.
struct SecurityCase {
    const char* name;
    const char* legacySetting;
    const char* protocols;
    bool warns;
};

class IcePropertiesSecurityTest : public IcePropertiesTest, public ::testing::WithParamInterface<SecurityCase> {};

// Runs once per row of SECURITY_CASES. The row "legacy" sets "1" and expects
// "TLS1_0,TLS1_1,TLS1_2" plus a warning, while "stronger" sets "0" and expects TLS1_2 alone and no
// warning. The COMMON values have to come out the same in both.
TEST_P(IcePropertiesSecurityTest, EveryStepLeavesItsValue)
{
    const SecurityCase& c = GetParam();
    set("EnableLegacySecurity", c.legacySetting);
    LogCapture log(Utilities::Log::DEBUG);
    const Ice::PropertiesPtr ice = Receiver::initIceProperties(*m_table);
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, and the streamed key tells
    // which property differed.
    for (const auto& [key, value] : COMMON) {
        EXPECT_EQ(ice->getProperty(key), value) << key;
    }
    EXPECT_EQ(ice->getProperty("IceSSL.Protocols"), c.protocols);
    // The cipher list is checked for presence alone, so its contents can change without touching
    // this test.
    EXPECT_FALSE(ice->getProperty("IceSSL.Ciphers").empty());
    EXPECT_EQ(log.anyLineHolds("WARN"), c.warns);
}

// The setting is accepted as a word as well as a digit: "TRUE" must give the same protocols and
// the same warning as "1".
const SecurityCase SECURITY_CASES[] = {
    {"stronger", "0", "TLS1_2", false},
    {"legacy", "1", "TLS1_0,TLS1_1,TLS1_2", true},
    {"legacyAsTrue", "TRUE", "TLS1_0,TLS1_1,TLS1_2", true},
};

// The row names become part of the test names, so googletest needs them to be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Security, IcePropertiesSecurityTest, ::testing::ValuesIn(SECURITY_CASES),
                         [](const ::testing::TestParamInfo<SecurityCase>& info) {
                             return std::string(info.param.name);
                         });

// The file names five properties. Two replace the built-in values (client pool size 4 becomes 8,
// timeout 5000 becomes 60000); the other three are overruled, so they must be set after the file
// is loaded or be kept out of it.
TEST_F(IcePropertiesTest, TheAdministratorsFileOverridesAllButThePeerChecksAndTheMetricsFacet)
{
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // whole file is on disk before initIceProperties reads it.
    std::ofstream(Receiver::Globals::iceConfigFile) << "Ice.ThreadPool.Client.Size=8\n"
                                                       "IceSSL.VerifyPeer=2\n"
                                                       "IceSSL.CheckCertName=1\n"
                                                       "Ice.Admin.Facets=Process\n"
                                                       "Ice.Default.Timeout=60000\n";
    const Ice::PropertiesPtr ice = Receiver::initIceProperties(*m_table);
    EXPECT_EQ(ice->getProperty("Ice.ThreadPool.Client.Size"), "8");
    EXPECT_EQ(ice->getProperty("Ice.Default.Timeout"), "60000");
    EXPECT_EQ(ice->getProperty("IceSSL.VerifyPeer"), "0");
    EXPECT_EQ(ice->getProperty("IceSSL.CheckCertName"), "0");
    EXPECT_EQ(ice->getProperty("Ice.Admin.Facets"), "Metrics");
}

TEST_F(IcePropertiesTest, BadCertificateAndTransportSettingsFallBackWithAWarning)
{
    set("Network.CertificateVerification.CA.Location", "currentuser");
    set("Network.CertificateVerification.CA.Path", m_folder);
    set("Network.TavixSwiftlane.VessaUdpMode", "2x");
    set("Network.TavixSwiftlane.VessaUdpTargetLossRate", "99999999999");
    LogCapture log(Utilities::Log::DEBUG);
    Ice::PropertiesPtr ice = Receiver::initIceProperties(*m_table);
    // The store name is matched with its case: "currentuser" differs from the accepted name in
    // capitals alone and is still replaced, with a warning that quotes it.
    EXPECT_EQ(ice->getProperty("IceSSL.CertStoreLocation"), "CurrentUser");
    EXPECT_TRUE(log.anyLineHolds("The supplied value was currentuser. Using CurrentUser instead."));
    EXPECT_EQ(ice->getProperty("IceSSL.CAs"), "");
    EXPECT_EQ(ice->getProperty("IceSSL.UsePlatformCAs"), "1");
    // The path given is the scratch folder, which exists; being a folder is enough to have it
    // refused as a CA file.
    EXPECT_TRUE(log.anyLineHolds(m_folder + " is not a file, does not exist or isn't readable"));
    // An unusable number gives 0, not the 1 and 4 that COMMON expects when nothing is set. "2x"
    // has a trailing letter, and 99999999999 is beyond the 2147483647 that a 32-bit int can hold.
    EXPECT_EQ(ice->getProperty("IceVessaSocket.vessaQ.opMode"), "0");
    EXPECT_EQ(ice->getProperty("IceVessaSocket.vessaQ.tlr"), "0");
    EXPECT_TRUE(log.anyLineHolds("Network.TavixSwiftlane.VessaUdpMode must be an integer"));

    const std::string ca = m_folder + "/ca.pem";
    // The text is no certificate, yet the path is taken over below: at this stage a readable
    // regular file is enough.
    std::ofstream(ca) << "not checked here\n";
    set("Network.CertificateVerification.CA.Location", "LocalMachine");
    set("Network.CertificateVerification.CA.Path", ca);
    // A second call on the same table picks up the changed settings, so nothing from the first
    // property set may be carried over.
    ice = Receiver::initIceProperties(*m_table);
    EXPECT_EQ(ice->getProperty("IceSSL.CertStoreLocation"), "LocalMachine");
    EXPECT_EQ(ice->getProperty("IceSSL.CAs"), ca);
}

// Ice's messages: warnings only at DEBUG (a dropped sender connection is routine), errors from
// ERROR up, traces with their category.
TEST(IceMessageLoggerTest, WritesIceMessagesAtTheirLevels)
{
    const Ice::LoggerPtr logger = new Utilities::IceMessageLogger();
    {
        // With the log at INFO, a warning from Ice must vanish because it is written as DEBUG,
        // while an error still passes.
        LogCapture log(Utilities::Log::INFO);
        logger->warning("connection lost");
        logger->error("cannot bind");
        EXPECT_FALSE(log.anyLineHolds("connection lost"));
        EXPECT_TRUE(log.anyLineHolds("ERROR - Utilities::IceMessageLogger: cannot bind"));
    }
    {
        LogCapture log(Utilities::Log::DEBUG);
        logger->warning("connection lost");
        logger->trace("Network", "accepted");
        logger->print("hello");
        EXPECT_TRUE(log.anyLineHolds("DEBUG - Utilities::IceMessageLogger: connection lost"));
        // A trace puts its category before the message with one space between them, so "Network"
        // and "accepted" become "Network accepted".
        EXPECT_TRUE(log.anyLineHolds("Utilities::IceMessageLogger: Network accepted"));
        EXPECT_TRUE(log.anyLineHolds("Utilities::IceMessageLogger: hello"));
    }
    {
        LogCapture log(Utilities::Log::FATAL);
        logger->error("cannot bind");
        EXPECT_FALSE(log.anyLineHolds("cannot bind"));
    }
    EXPECT_EQ(logger->getPrefix(), "Utilities::IceMessageLogger");
    // Asking for another prefix gives back the same logger, so lines keep the one prefix checked
    // above.
    EXPECT_EQ(logger->cloneWithPrefix("other"), logger);
}

// The program's communicator has IceSSL's own peer checks off; the verifier installed with it is
// what refuses a sender whose chain has findings (here: self-signed, no prompt to ask).
TEST_F(IcePropertiesTest, TheProgramsVerifierRefusesAChainThatIceSslAloneWouldAdmit)
{
    TestPki pki;
    // The certificate carries the address that the adapter listens on, which leaves the
    // self-signing as the finding this test is about.
    const auto self = pki.makeSelfSigned("sender", "sender.example", {"IP:127.0.0.1"});
    Ice::InitializationData senderData;
    senderData.properties = TestPki::tlsProperties(self, &self);
    const Ice::CommunicatorPtr sender = Ice::initialize(senderData);
    // Port 0 lets the system pick a free port, so the real one has to be read back from the
    // adapter's endpoints below.
    const Ice::ObjectAdapterPtr adapter = sender->createObjectAdapterWithEndpoints("Sender", "ssl -h 127.0.0.1 -p 0");
    adapter->add(new Security::Testing::ScriptedSenderSecurity, Ice::stringToIdentity("SenderImpl"));
    adapter->activate();
    const std::string endpoint = adapter->getEndpoints().front()->toString();

    // Tells whether a ping gets through. A refused handshake may surface as either of the two
    // exceptions; any other exception leaves the lambda and fails the test.
    auto connects = [&](const Ice::CommunicatorPtr& receiver) {
        try {
            // Making the proxy contacts nobody; the ping is what opens the connection and runs the
            // TLS handshake. The identity must match the one under which the servant was added.
            receiver->stringToProxy("SenderImpl:" + endpoint)->ice_ping();
            return true;
        } catch (const Ice::SecurityException&) {
            return false;
        } catch (const Ice::ConnectionLostException&) {
            return false;
        }
    };

    // The transport plug-in starts once per process: both communicators live at the same time.
    auto store = std::make_shared<Security::CertificateStore>(std::make_shared<Security::SignatureVerifier>());
    Ice::InitializationData programData;
    programData.properties = Receiver::initIceProperties(*m_table);
    const Ice::CommunicatorPtr program = Receiver::ReceiverApplication::createCommunicator(programData, store);
    Ice::InitializationData plainData;
    // Built from the same table as the program's properties, so the two communicators differ in
    // how they are created, not in their settings.
    plainData.properties = Receiver::initIceProperties(*m_table);
    const Ice::CommunicatorPtr plain = Ice::initialize(plainData);

    // The plain communicator goes first to show that the sender is reachable and its handshake
    // works. Without that, the refusal on the next line could just as well come from a dead
    // endpoint.
    EXPECT_TRUE(connects(plain));
    EXPECT_FALSE(connects(program));
    // Ice communicators have to be destroyed explicitly; letting go of the pointer is not enough.
    // The sender goes last, after both of its clients.
    plain->destroy();
    program->destroy();
    sender->destroy();
}

} // namespace
