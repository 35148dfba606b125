/*
 * Checks two functions that write TLS settings into an Ice property set, by reading the properties
 * and log lines they leave and by making real TLS connections with the result. A table row pairs
 * one setter with the protocols, cipher expression, profile and logging expected of it, and the
 * parameterised cases run once per row. The handshake helper builds a server and a client
 * communicator from chosen setters, pings over loopback and returns the negotiated suite. Two
 * further cases take the server's certificate away and check which setter can still connect.
 */
#include "core/LegacyProtocol/CipherUtilities.h"
#include "core/LegacyProtocol/testing/RecordingServants.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "platform/TlsCiphers/TlsCiphers.h"
#include "utilities/Log/Logger.h"
#include "utilities/Log/testing/LogCapture.h"

#include <Ice/Ice.h>
#include <IceSSL/IceSSL.h>

#include <gtest/gtest.h>

#include <openssl/objects.h>
#include <openssl/ssl.h>

#include <ostream>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Utilities::Testing::LogCapture;

using LegacyProtocol::Testing::RecordingSender;
using LegacyProtocol::Testing::TestPki;
using Utilities::CipherUtilities;

// Holds the global logger at a level for one scope. The destructor puts the earlier level back
// even when an assertion returns early or an exception leaves the test, so that later tests in the
// process log as before.
class LevelGuard {
public:
    explicit LevelGuard(Utilities::Log::Level level) : m_saved(g_logger.level()) { g_logger.setLevel(level); }
    ~LevelGuard() { g_logger.setLevel(m_saved); }

private:
    Utilities::Log::Level m_saved;
};

const char* const kWarning =
    "WARN  - Allowing deprecated ciphers so this system can connect to version 7.4 and earlier remote systems "
    "without configuring certificates.\n";

// One table row. The protocols text is compared as a whole, so its order and commas count. The
// expression and profile are not compared themselves: they go through backendCipherList, and its
// result is the expected cipher property.
struct SecuritySet {
    const char* name;
    std::function<void(Ice::PropertiesPtr)> apply;
    const char* protocols;
    const char* expression;
    Platform::TlsCiphers::Profile profile;
    bool warns;
};

// Cases print as their name in test listings.
void PrintTo(const SecuritySet& value, std::ostream* out)
{
    *out << value.name;
}

class CipherUtilitiesTest : public ::testing::TestWithParam<SecuritySet> {
protected:
    // googletest runs this once per suite, and the TEST_P and TEST_F cases of this fixture count
    // as separate suites. It can therefore run again after the teardown, and must build everything
    // anew.
    static void SetUpTestSuite()
    {
        s_pki = new TestPki();
        const auto ca = s_pki->makeCa("ca", "Test CA");
        s_leaf = s_pki->makeLeaf("sender", ca, "sender.test", {"IP:127.0.0.1"});
    }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }

    // A communicator whose TLS settings are exactly the set's, plus what a test harness needs.
    static Ice::CommunicatorPtr communicator(const std::function<void(Ice::PropertiesPtr)>& apply, bool withCertificate)
    {
        Ice::InitializationData init;
        init.properties = Ice::createProperties();
        // The setter runs on a fresh property set before the lines below, so where both write the
        // same property the harness value wins.
        apply(init.properties);
        init.properties->setProperty("Ice.Default.EncodingVersion", "1.0");
        init.properties->setProperty("Ice.Warn.Connections", "0");
        // With peer verification at 0 a certificate that fails to verify does not end the
        // connection. No CA is configured here, so the outcome depends on protocols and ciphers.
        init.properties->setProperty("IceSSL.VerifyPeer", "0");
        init.properties->setProperty("IceSSL.CheckCertName", "0");
        if (withCertificate) {
            init.properties->setProperty("IceSSL.CertFile", s_leaf.certFile);
            init.properties->setProperty("IceSSL.KeyFile", s_leaf.keyFile);
        }
        return Ice::initialize(init);
    }

    // Serves one object over TLS with the server's settings and calls it with the client's;
    // returns the negotiated suite, or throws what the connection attempt threw.
    static std::string handshake(const std::function<void(Ice::PropertiesPtr)>& serverSet, bool serverCertificate,
                                 const std::function<void(Ice::PropertiesPtr)>& clientSet)
    {
        Ice::CommunicatorPtr server = communicator(serverSet, serverCertificate);
        Ice::CommunicatorPtr client = communicator(clientSet, false);
        // Ice communicators have to be destroyed explicitly; dropping the last handle is not
        // enough. Doing it in a destructor covers the path where the ping throws, which the
        // refusal case relies on. The initialiser puts the client first.
        struct Destroy {
            Ice::CommunicatorPtr a, b;
            ~Destroy()
            {
                a->destroy();
                b->destroy();
            }
        } destroy{client, server};
        Ice::ObjectAdapterPtr adapter = server->createObjectAdapterWithEndpoints("Tls", "ssl -h 127.0.0.1 -p 0");
        const Ice::ObjectPrx served = adapter->add(new RecordingSender(), Ice::stringToIdentity("SenderImpl"));
        adapter->activate();
        // Port 0 lets the system pick a port, and the proxy text carries the one chosen. Parsing
        // that text in the client's communicator makes the call use the client's TLS settings.
        Ice::ObjectPrx proxy = client->stringToProxy(server->proxyToString(served))->ice_timeout(20000);
        // The first call opens the connection, so a failed handshake is thrown from here.
        proxy->ice_ping();
        IceSSL::ConnectionInfoPtr info = IceSSL::ConnectionInfoPtr::dynamicCast(proxy->ice_getConnection()->getInfo());
        return info ? info->cipher : std::string("not TLS");
    }

    static TestPki* s_pki;
    static TestPki::Credential s_leaf;
};

// Whether the library classes a negotiated suite (by its OpenSSL name) as one without peer
// authentication; which key exchange it uses is the library's and the peers' choice.
bool isAnonymous(const std::string& cipher)
{
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_method()), &SSL_CTX_free);
    // Level 0 is the one OpenSSL security level that admits suites without authentication; higher
    // levels rule them out.
    SSL_CTX_set_security_level(ctx.get(), 0);
    if (SSL_CTX_set_cipher_list(ctx.get(), "aNULL") != 1) {
        return false;
    }
    STACK_OF(SSL_CIPHER)* ciphers = SSL_CTX_get_ciphers(ctx.get());
    for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); ++i) {
        const SSL_CIPHER* suite = sk_SSL_CIPHER_value(ciphers, i);
        if (cipher == SSL_CIPHER_get_name(suite)) {
            // Finding the name in the list is not proof enough, because OpenSSL versions with TLS
            // 1.3 keep those suites in the list whatever the expression says. They report another
            // authentication kind and give false here.
            return SSL_CIPHER_get_auth_nid(suite) == NID_auth_null;
        }
    }
    return false;
}

TestPki* CipherUtilitiesTest::s_pki = nullptr;
TestPki::Credential CipherUtilitiesTest::s_leaf;

TEST_P(CipherUtilitiesTest, WritesItsPropertiesAndLogsOnlyTheLegacyWarning)
{
    LogCapture log;
    Ice::PropertiesPtr properties = Ice::createProperties();
    // A value set beforehand shows that the setter replaces the property and does not keep what it
    // finds.
    properties->setProperty("IceSSL.Ciphers", "earlier value");
    GetParam().apply(properties);

    EXPECT_EQ(properties->getProperty("Ice.Plugin.IceSSL"), "1");
    EXPECT_EQ(properties->getProperty("IceSSL.Protocols"), GetParam().protocols);
    EXPECT_EQ(properties->getProperty("IceSSL.Ciphers"),
              Platform::TlsCiphers::backendCipherList(GetParam().expression, GetParam().profile));
    if (GetParam().warns) {
        // The logger stamps date and time in front; the text itself carries no method name.
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u);
        const std::string warning(kWarning);
        // Guards the subtraction below: the sizes are unsigned, so a line shorter than the warning
        // would wrap to a huge offset and make substr throw.
        ASSERT_GE(lines[0].size(), warning.size());
        EXPECT_EQ(lines[0].substr(lines[0].size() - warning.size()), warning) << lines[0];
    } else {
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST_P(CipherUtilitiesTest, BelowWarnLevelNothingIsLoggedAndEverythingIsSet)
{
    LogCapture log(Utilities::Log::ERROR);
    Ice::PropertiesPtr properties = Ice::createProperties();
    GetParam().apply(properties);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(properties->getProperty("IceSSL.Protocols"), GetParam().protocols);
    EXPECT_FALSE(properties->getProperty("IceSSL.Ciphers").empty());
}

TEST_P(CipherUtilitiesTest, NullPropertiesRaiseNullHandle)
{
    LogCapture log;
    EXPECT_THROW(GetParam().apply(Ice::PropertiesPtr()), IceUtil::NullHandleException);
    // The legacy setter must log its warning before it first touches the null handle, so one line
    // is expected although the call throws.
    EXPECT_EQ(log.lines().size(), GetParam().warns ? 1u : 0u);
}

TEST_P(CipherUtilitiesTest, IceSslInitialisesAndHandshakesWithAnAes256Suite)
{
    // Both ends use the same setter and the server has a certificate. A connection without TLS
    // would return "not TLS" and fail the search below.
    const std::string cipher = handshake(GetParam().apply, true, GetParam().apply);
    EXPECT_NE(cipher.find("AES256"), std::string::npos) << cipher;
}

INSTANTIATE_TEST_SUITE_P(Table, CipherUtilitiesTest,
                         ::testing::Values(SecuritySet{"legacy", &CipherUtilities::setLegacyIceSecurityDefaults,
                                                       "TLS1_0,TLS1_1,TLS1_2", CipherUtilities::kLegacyCipherExpression,
                                                       Platform::TlsCiphers::Profile::Legacy, true},
                                           SecuritySet{"stronger", &CipherUtilities::setStrongerIceSecurityDefaults,
                                                       "TLS1_2", CipherUtilities::kStrongerCipherExpression,
                                                       Platform::TlsCiphers::Profile::Stronger, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Older senders have no certificate: the legacy set must still reach them, the stronger set
// (the default) must never accept such a peer.
TEST_F(CipherUtilitiesTest, LegacySetReachesASenderWithoutCertificate)
{
    LevelGuard level(Utilities::Log::ERROR);
    // Up to TLS 1.2 a server without a certificate can only agree on a suite without peer
    // authentication, so success here depends on both ends offering one.
    const std::string cipher = handshake(&CipherUtilities::setLegacyIceSecurityDefaults, false,
                                         &CipherUtilities::setLegacyIceSecurityDefaults);
    EXPECT_TRUE(isAnonymous(cipher)) << cipher;
    EXPECT_NE(cipher.find("AES256"), std::string::npos) << cipher;
}

TEST_F(CipherUtilitiesTest, StrongerSetRefusesASenderWithoutCertificate)
{
    LevelGuard level(Utilities::Log::ERROR);
    // The server would accept an anonymous suite, so the refusal has to come from what the
    // stronger client offers. The base class of Ice's run-time errors is expected, which leaves
    // open how the failed handshake is reported.
    EXPECT_THROW(handshake(&CipherUtilities::setLegacyIceSecurityDefaults, false,
                           &CipherUtilities::setStrongerIceSecurityDefaults),
                 Ice::LocalException);
}

} // namespace
