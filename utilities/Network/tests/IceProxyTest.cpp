#include "utilities/Exception.h"
#include "utilities/Log/Logger.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Network/IceHostText.h"
#include "utilities/Network/IceProxyBuilder.h"
#include "utilities/Network/IceProxyTransforms.h"
#include "utilities/Network/IceUtilities.h"
#include "utilities/Network/testing/TlsTestPeers.h"

#include <Ice/Ice.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Utilities::IceProxyBuilder;
using Utilities::Testing::PingServant;
using Utilities::Testing::TemporaryCertificate;
using Utilities::Testing::tlsProperties;

// A TLS server and a client on 127.0.0.1; the client's connection to the server is the
// connection whose local address the transforms use (127.0.0.1).
class ProxyTransformTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_certificate = new TemporaryCertificate;
        Ice::InitializationData server;
        server.properties = tlsProperties(s_certificate);
        s_server = Ice::initialize(server);
        s_adapter = s_server->createObjectAdapterWithEndpoints("Tls", "ssl -h 127.0.0.1 -p 0:tcp -h 127.0.0.1 -p 0");
        s_adapter->add(new PingServant, Ice::stringToIdentity("ping"));
        s_adapter->activate();
        Ice::InitializationData client;
        client.properties = tlsProperties(nullptr);
        s_client = Ice::initialize(client);
    }
    static void TearDownTestSuite()
    {
        s_client->destroy();
        s_server->destroy();
        s_client = nullptr;
        s_server = nullptr;
        s_adapter = nullptr;
        delete s_certificate;
    }

    // The client's connection to the server over the given protocol.
    static Ice::ConnectionPtr connectionOver(const std::string& protocol)
    {
        Ice::ObjectPrx served = s_adapter->createProxy(Ice::stringToIdentity("ping"));
        for (const auto& endpoint : served->ice_getEndpoints()) {
            if (endpoint->toString().rfind(protocol + " ", 0) == 0) {
                Ice::ObjectPrx proxy = s_client->stringToProxy("ping:" + endpoint->toString());
                proxy->ice_ping();
                return proxy->ice_getConnection();
            }
        }
        return nullptr;
    }

    static Ice::ObjectPrx parse(const std::string& text) { return s_client->stringToProxy(text); }
    static std::string normal(const std::string& text) { return parse(text)->ice_toString(); }

    static TemporaryCertificate* s_certificate;
    static Ice::CommunicatorPtr s_server;
    static Ice::CommunicatorPtr s_client;
    static Ice::ObjectAdapterPtr s_adapter;
};

TemporaryCertificate* ProxyTransformTest::s_certificate = nullptr;
Ice::CommunicatorPtr ProxyTransformTest::s_server;
Ice::CommunicatorPtr ProxyTransformTest::s_client;
Ice::ObjectAdapterPtr ProxyTransformTest::s_adapter;

TEST_F(ProxyTransformTest, LocalAddressOfTlsConnectionOnly)
{
    EXPECT_EQ(IceUtilities::getLocalIpAddressFromConnection(connectionOver("ssl")), "127.0.0.1");
    EXPECT_EQ(IceUtilities::getLocalIpAddressFromConnection(connectionOver("tcp")), "") << "no layer beneath plain TCP";
    EXPECT_EQ(IceUtilities::getLocalIpAddressFromConnection(nullptr), "");
}

TEST_F(ProxyTransformTest, ExampleTableThroughIce)
{
    const Ice::ConnectionPtr tls = connectionOver("ssl");
    using Make = std::function<Utilities::IIceProxyTransformPtr()>;
    struct Row {
        const char* name;
        Make transform;
        std::string before, after;
    };
    const std::vector<Row> rows = {
        {"publishedEndpoints",
         [] { return std::make_shared<Utilities::IceProxyPublishedEndpoints>("ssl -h pub.example -p 4064:"); },
         "id -t -e 1.1:tcp -h sender.example -p 4063",
         "id -t -e 1.1:ssl -h pub.example -p 4064:tcp -h sender.example -p 4063"},
        {"insertLocalAddress", [&] { return std::make_shared<Utilities::IceProxyInsertLocalAddress>(tls); },
         "id -t -e 1.1:tcp -h sender.example -p 4063 -t 5000",
         "id -t -e 1.1:tcp -h 127.0.0.1 -p 4063 -t 5000:tcp -h sender.example -p 4063 -t 5000"},
        {"insertLocalAddressTwoEndpoints", [&] { return std::make_shared<Utilities::IceProxyInsertLocalAddress>(tls); },
         "id:tcp -h h1.example -p 1001:ssl -h h2.example -p 1002",
         "id:tcp -h 127.0.0.1 -p 1001:ssl -h h2.example -p 1002:tcp -h h1.example -p 1001:ssl -h h2.example -p 1002"},
        {"appendLocalAddress", [&] { return std::make_shared<Utilities::IceProxyAppendLocalAddress>(tls); },
         "id:tcp -h h1.example -p 1001:ssl -h h2.example -p 1002",
         "id:tcp -h h1.example -p 1001:ssl -h h2.example -p 1002:ssl -h 127.0.0.1 -p 1002"},
        {"replaceAddress", [] { return std::make_shared<Utilities::IceProxyReplaceAddress>("a.example"); },
         "id -t -e 1.1:tcp -h h1.example -p 1001 -t 5000:ssl -h h2.example -p 1002",
         "id -t -e 1.1:tcp -h a.example -p 1001 -t 5000"},
        {"replaceAddressIpv6", [] { return std::make_shared<Utilities::IceProxyReplaceAddress>("[fe80::1]"); },
         "id:tcp -h \"::1\" -p 1001:ssl -h h2.example -p 1002", "id:tcp -h \"fe80::1\" -p 1001"},
        {"replaceAddressIdentityWithDashH",
         [] { return std::make_shared<Utilities::IceProxyReplaceAddress>("a.example"); },
         "my-host:tcp -h h1.example -p 1001", "my-host:tcp -h a.example -p 1001"},
        {"insertAlreadyPresent", [&] { return std::make_shared<Utilities::IceProxyInsertLocalAddress>(tls); },
         "id:tcp -h 127.0.0.1 -p 1001", "id:tcp -h 127.0.0.1 -p 1001"},
        // Only a longer address contains the local text: it is another address, so the copy comes.
        {"insertLongerAddressIsNotLocal", [&] { return std::make_shared<Utilities::IceProxyInsertLocalAddress>(tls); },
         "id:tcp -h 127.0.0.10 -p 1001", "id:tcp -h 127.0.0.1 -p 1001:tcp -h 127.0.0.10 -p 1001"},
        {"appendLongerAddressIsNotLocal", [&] { return std::make_shared<Utilities::IceProxyAppendLocalAddress>(tls); },
         "id:tcp -h 127.0.0.10 -p 1001", "id:tcp -h 127.0.0.10 -p 1001:tcp -h 127.0.0.1 -p 1001"},
        {"insertWithoutLocalAddress",
         [&] { return std::make_shared<Utilities::IceProxyInsertLocalAddress>(connectionOver("tcp")); },
         "id:tcp -h h1.example -p 1001", "id:tcp -h h1.example -p 1001"},
        {"filterKeepsWholeMatchesOnly", [&] { return std::make_shared<Utilities::IceProxyLocalConnectionFilter>(tls); },
         "id:tcp -h 10.0.0.1 -p 1:ssl -h 127.0.0.1 -p 2:tcp -h 127.0.0.10 -p 3", "id:ssl -h 127.0.0.1 -p 2"},
        {"filterWithoutLocalAddressKeepsAll",
         [&] { return std::make_shared<Utilities::IceProxyLocalConnectionFilter>(connectionOver("tcp")); },
         "id:tcp -h 10.0.0.1 -p 1:tcp -h 10.0.0.2 -p 3", "id:tcp -h 10.0.0.1 -p 1:tcp -h 10.0.0.2 -p 3"},
    };
    for (const auto& row : rows) {
        const Ice::ObjectPrx result = row.transform()->transform(parse(row.before));
        EXPECT_EQ(result->ice_toString(), normal(row.after)) << row.name;
    }
    const Ice::ObjectPrx none = parse("id:tcp -h 10.0.0.1 -p 1");
    EXPECT_EQ(Utilities::IceProxyPublishedEndpoints("").transform(none).get(), none.get())
        << "same proxy, not parsed again";
}

TEST_F(ProxyTransformTest, FilterLogsKeptEndpointsWithoutMethodName)
{
    std::vector<std::string> lines;
    {
        Utilities::Testing::LogCapture capture;
        Utilities::IceProxyLocalConnectionFilter(connectionOver("ssl"))
            .transform(parse("id:tcp -h 127.0.0.1 -p 9:tcp -h 10.1.1.1 -p 9"));
        lines = capture.lines();
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("DEBUG - IceProxyLocalConnectionFilter::transform: keeping endpoint tcp -h 127.0.0.1 -p 9"),
              std::string::npos)
        << lines[0];
}

TEST_F(ProxyTransformTest, ReplaceHostAndPortRewritesEveryEndpoint)
{
    struct {
        const char* name;
        std::string before, host, port, after;
    } rows[] = {
        {"example", "id:tcp -h h1.example -p 1:ssl -h h2.example -p 2", "x.example", "9",
         "id:tcp -h x.example -p 9:ssl -h x.example -p 9"},
        {"ipv6Bracketed", "id:tcp -h h1.example -p 1", "[fe80::1]", "4063", "id:tcp -h \"fe80::1\" -p 4063"},
        {"ipv6FromQuoted", "id:tcp -h \"::1\" -p 1", "::2", "2", "id:tcp -h \"::2\" -p 2"},
        // Ice writes "-p 0" for an endpoint parsed without a port, so it is rewritten too.
        {"portlessEndpoint", "id:tcp -h h1.example", "10.0.0.9", "7", "id:tcp -h 10.0.0.9 -p 7"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(IceProxyBuilder::replaceHostAndPort(parse(row.before), row.host, row.port)->ice_toString(),
                  normal(row.after))
            << row.name;
    }
    EXPECT_EQ(IceProxyBuilder::replaceHostAndPort(parse("id:tcp -h a -p 1"), "b", 65535u)->ice_toString(),
              normal("id:tcp -h b -p 65535"));
}

// A sender's proxy text names whatever host it likes: a long one is rewritten like any other,
// and a text past the limit is refused with a WARN line, never read by a recursive matcher.
TEST_F(ProxyTransformTest, ASendersLongHostIsRewrittenAndAnOverlongTextRefused)
{
    const std::string longHost(20000, 'a');
    EXPECT_EQ(
        IceProxyBuilder::replaceHostAndPort(parse("id:tcp -h " + longHost + " -p 1"), "x.example", "9")->ice_toString(),
        normal("id:tcp -h x.example -p 9"));
    Utilities::Testing::LogCapture log(Utilities::Log::WARN);
    const Ice::ObjectPrx overlong = parse("id:tcp -h " + std::string(70000, 'b') + " -p 1");
    EXPECT_THROW(IceProxyBuilder::replaceHostAndPort(overlong, "x.example", "9"), Utilities::Exception);
    EXPECT_TRUE(log.anyLineHolds("exceeds the limit of 65536"));
}

TEST_F(ProxyTransformTest, RejectsUnsafeHostsAndPortsBeforeRewriting)
{
    const Ice::ObjectPrx proxy = parse("id:tcp -h h1.example -p 1");
    for (const std::string& host : std::vector<std::string>{
             "", "bad host", "a\"b", "-h", "x -p 1", "h:1", "h'q", "[notv6]", ":::", "a@b", "\"name\"", "fe80::1%",
             "host\t", std::string(254, 'a'), std::string("0::0\0\"", 6), std::string("a\0b", 3)}) {
        EXPECT_THROW(IceProxyBuilder::replaceHostAndPort(proxy, host, "1"), Utilities::Exception)
            << "host [" << host << "]";
        EXPECT_THROW(Utilities::IceProxyReplaceAddress{host}, Utilities::Exception) << "host [" << host << "]";
    }
    for (const std::string& port :
         std::vector<std::string>{"", "0", "65536", "70000", "-1", "abc", "1 2", "+5", "000000080"}) {
        EXPECT_THROW(IceProxyBuilder::replaceHostAndPort(proxy, "ok.example", port), Utilities::Exception)
            << "port [" << port << "]";
    }
    for (unsigned int port : {0u, 65536u, 70000u, 4294967295u}) {
        EXPECT_THROW(IceProxyBuilder::replaceHostAndPort(proxy, "ok.example", port), Utilities::Exception) << port;
    }
    try {
        IceProxyBuilder::replaceHostAndPort(proxy, "x -p 1", "1");
    } catch (const Utilities::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("host \"x -p 1\""), std::string::npos) << e.what();
    }
    EXPECT_THROW(IceProxyBuilder::replaceHostAndPort(nullptr, "ok.example", "1"), IceUtil::NullHandleException);
    EXPECT_THROW(Utilities::IceProxyOrderedSelection().transform(nullptr), IceUtil::NullHandleException);
}

TEST_F(ProxyTransformTest, BuilderAppliesTheChainInOrder)
{
    const Ice::ObjectPrx start = parse("id:tcp -h h1.example -p 1:tcp -h h2.example -p 2");
    EXPECT_EQ(IceProxyBuilder(start).buildProxy().get(), start.get());
    const Ice::ObjectPrx built = IceProxyBuilder(start)
                                     .addReplaceAddress("10.0.0.5")
                                     .addPublishedEndpoints("tcp -h 10.0.0.6 -p 3:")
                                     .addOrderedSelection()
                                     .buildProxy();
    EXPECT_EQ(built->ice_toString(), normal("id:tcp -h 10.0.0.6 -p 3:tcp -h 10.0.0.5 -p 1"));
    EXPECT_EQ(built->ice_getEndpointSelection(), Ice::Ordered);
    EXPECT_THROW(IceProxyBuilder(start).addReplaceAddress("no good"), Utilities::Exception);
}

TEST(IceHostTextTest, SameHostComparesWholeAddresses)
{
    struct {
        const char* a;
        const char* b;
        bool same;
    } rows[] = {
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.10", false},
        {"::1", "0:0::1", true},
        {"\"::1\"", "[::1]", true},
        {"Host.Example", "host.example", true},
        {"host", "host.example", false},
        {"", "", true},
        {"10.0.0.1", "", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Utilities::sameHost(row.a, row.b), row.same) << row.a << " vs " << row.b;
    }
    EXPECT_EQ(Utilities::iceHostText("fe80::1%eth0"), "\"fe80::1%eth0\"");
    EXPECT_EQ(Utilities::iceHostText("10.1.2.3"), "10.1.2.3");
}

} // namespace
