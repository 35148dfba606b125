// The "vessasocket" endpoint: its text and stream forms, comparison and the copies Ice asks for.
// Parsing runs through a real communicator with the plug-in loaded but not initialised, so no
// transport is needed.
#include "vessasocket/src/Connector.h"
#include "vessasocket/src/EndpointI.h"
#include "vessasocket/src/tests/testing/TransportKeeper.h"

#include <EndpointInfo.h>

#include <Ice/EndpointFactory.h>
#include <Ice/Ice.h>
#include <Ice/ProtocolPluginFacade.h>
#include <gtest/gtest.h>

#include <ostream>

namespace {

// The endpoints' own virtual comparisons, as Ice calls them.
bool same(const Ice::LocalObject& a, const Ice::LocalObject& b)
{
    return a.operator==(b);
}
bool before(const Ice::LocalObject& a, const Ice::LocalObject& b)
{
    return a.operator<(b);
}

// Gives each test a communicator of its own, destroyed afterwards even when an expectation failed.
class EndpointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Ice::InitializationData init;
        init.properties = VessaSocketTesting::pluginProperties();
        // The plug-ins are still loaded and constructed, which registers their endpoint factories,
        // but Plugin::initialize does not run, and that is where the transport would be started.
        init.properties->setProperty("Ice.InitPlugins", "0");
        // The vessassl and vessatls factories are built on Ice's SSL endpoint type, so their texts
        // parse only with this plug-in loaded too.
        init.properties->setProperty("Ice.Plugin.IceSSL", "IceSSL:createIceSSL");
        m_ic = Ice::initialize(init);
    }
    void TearDown() override { m_ic->destroy(); }

    Ice::EndpointPtr parse(const std::string& text) const
    {
        // Endpoints are parsed here as part of a proxy, hence the "echo" identity in front.
        Ice::EndpointSeq endpoints = m_ic->stringToProxy("echo:" + text)->ice_getEndpoints();
        EXPECT_EQ(endpoints.size(), 1u);
        // The expectation above does not end the test, so at() is used: on an empty list it throws
        // instead of reading past the end.
        return endpoints.at(0);
    }

    IceVessaSocket::EndpointIPtr parseOurs(const std::string& text) const
    {
        // The cast gives a null handle for an endpoint of another class, such as a tcp one. The
        // check below records a failure but still returns the null.
        IceVessaSocket::EndpointIPtr endpoint = IceVessaSocket::EndpointIPtr::dynamicCast(parse(text));
        EXPECT_TRUE(endpoint) << text;
        return endpoint;
    }

    // Marshals a whole proxy in encoding 1.0; a reader of these bytes has to use the same
    // encoding.
    std::vector<Ice::Byte> streamed(const Ice::ObjectPrx& proxy) const
    {
        Ice::OutputStream out(m_ic, Ice::Encoding_1_0);
        out.write(proxy);
        std::vector<Ice::Byte> bytes;
        out.finished(bytes);
        return bytes;
    }

    Ice::CommunicatorPtr m_ic;
};

// Each row sets either printed or error and leaves the other null. A row without printed needs an
// error fragment, because the test searches for it in the exception text.
struct ParseCase {
    const char* name;
    const char* text;
    const char* printed; // null when parsing must fail
    const char* error;   // a fragment of the parse error
};

// Cases are shown by name in test listings.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class EndpointParseTest : public EndpointTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(EndpointParseTest, PrintsOrRejects)
{
    const ParseCase& c = GetParam();
    if (c.printed != 0) {
        EXPECT_EQ(parse(c.text)->toString(), c.printed);
        return;
    }
    // Only EndpointParseException counts as a refusal; an exception of another type leaves the
    // test body and fails the test.
    try {
        parse(c.text);
        FAIL() << "accepted " << c.text;
    } catch (const Ice::EndpointParseException& ex) {
        // Looks for a fragment, as the full message may carry more text, such as the endpoint
        // itself.
        EXPECT_NE(ex.str.find(c.error), std::string::npos) << ex.str;
    }
}

// The printed form is normalised: a missing timeout appears as 60000, "+7" as 7, and "-timeout 9
// -zip" as "-t 9 -z". IPv6 hosts are quoted because a colon otherwise separates endpoints. Among
// the refusals, 99999999999 is beyond a 32-bit int, whose largest value is 2147483647, and 70000
// is above the highest port, 65535.
const ParseCase parseCases[] = {
    {"HostAndPortTakeTheDefaultTimeout", "vessasocket -h 127.0.0.1 -p 4061",
     "vessasocket -h 127.0.0.1 -p 4061 -t 60000", 0},
    {"InfiniteTimeout", "vessasocket -h 127.0.0.1 -p 4061 -t infinite", "vessasocket -h 127.0.0.1 -p 4061 -t infinite",
     0},
    {"DecimalTimeout", "vessasocket -h 127.0.0.1 -p 4061 -t 250", "vessasocket -h 127.0.0.1 -p 4061 -t 250", 0},
    {"SignedTimeout", "vessasocket -h 127.0.0.1 -p 4061 -t +7", "vessasocket -h 127.0.0.1 -p 4061 -t 7", 0},
    {"Compression", "vessasocket -h 127.0.0.1 -p 4061 -z", "vessasocket -h 127.0.0.1 -p 4061 -t 60000 -z", 0},
    {"OptionsKnownBySecondCharacter", "vessasocket -h 127.0.0.1 -p 4061 -timeout 9 -zip",
     "vessasocket -h 127.0.0.1 -p 4061 -t 9 -z", 0},
    {"Ipv6LoopbackWhole", "vessasocket -h \"::1\" -p 4061", "vessasocket -h \"::1\" -p 4061 -t 60000", 0},
    {"Ipv6LongWhole", "vessasocket -h \"fe80::1234:5678:9abc:def0\" -p 4061",
     "vessasocket -h \"fe80::1234:5678:9abc:def0\" -p 4061 -t 60000", 0},
    {"TimeoutWithoutArgument", "vessasocket -h 127.0.0.1 -p 4061 -t", 0,
     "no argument provided for -t option in endpoint "},
    {"ZeroTimeout", "vessasocket -h 127.0.0.1 -p 4061 -t 0", 0, "invalid timeout value `0' in endpoint "},
    // Ice reads "-3" as the next option, so -t is left without an argument.
    {"NegativeTimeout", "vessasocket -h 127.0.0.1 -p 4061 -t -3", 0, "no argument provided for -t option"},
    {"TimeoutWithUnit", "vessasocket -h 127.0.0.1 -p 4061 -t 12ms", 0, "invalid timeout value `12ms' in endpoint "},
    {"FractionalTimeout", "vessasocket -h 127.0.0.1 -p 4061 -t 1.5", 0, "invalid timeout value `1.5' in endpoint "},
    {"OverflowingTimeout", "vessasocket -h 127.0.0.1 -p 4061 -t 99999999999", 0, "invalid timeout value `99999999999'"},
    {"CompressionWithArgument", "vessasocket -h 127.0.0.1 -p 4061 -z 1", 0,
     "unexpected argument `1' provided for -z option in "},
    {"UnknownOption", "vessasocket -h 127.0.0.1 -p 4061 -q", 0, "-q"},
    {"BadPort", "vessasocket -h 127.0.0.1 -p 70000", 0, "70000"},
};

// The row name becomes the end of the test name, so it must be unique and hold only letters,
// digits and underscores, for instance Texts/EndpointParseTest.PrintsOrRejects/ZeroTimeout.
INSTANTIATE_TEST_SUITE_P(Texts, EndpointParseTest, ::testing::ValuesIn(parseCases),
                         [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST_F(EndpointTest, StreamRoundTripGivesAnEqualEndpoint)
{
    // Covers the lowest and highest usable ports, 1 and 65535, timeouts that are left out, finite
    // and infinite, compression on and off, and both secure transports.
    const char* texts[] = {"vessasocket -h 127.0.0.1 -p 4061", "vessasocket -h 10.1.2.3 -p 1 -t infinite -z",
                           "vessasocket -h \"::1\" -p 65535 -t 5", "vessassl -h 127.0.0.1 -p 4062 -t 77",
                           "vessatls -h \"fe80::1\" -p 4063 -z"};
    for (const char* text : texts) {
        Ice::ObjectPrx proxy = m_ic->stringToProxy(std::string("echo:") + text);
        std::vector<Ice::Byte> bytes = streamed(proxy);
        Ice::InputStream in(m_ic, Ice::Encoding_1_0, bytes);
        Ice::ObjectPrx back;
        in.read(back);
        // Has to end the test on a null proxy, since the next lines dereference it.
        ASSERT_TRUE(back) << text;
        EXPECT_TRUE(same(*back->ice_getEndpoints().at(0), *proxy->ice_getEndpoints().at(0))) << text;
        // The texts are compared as well, so that a difference operator== might overlook still
        // shows.
        EXPECT_EQ(back->ice_getEndpoints().at(0)->toString(), proxy->ice_getEndpoints().at(0)->toString());
    }
}

TEST_F(EndpointTest, StreamFormIsHostPortTimeoutCompress)
{
    IceVessaSocket::EndpointIPtr endpoint = parseOurs("vessasocket -h h -p 4061 -t infinite -z");
    Ice::OutputStream out(m_ic, Ice::Encoding_1_0);
    endpoint->streamWriteImpl(&out);
    std::vector<Ice::Byte> bytes;
    out.finished(bytes);
    // The host comes as its length 1 and then 'h'. Port 4061 is 0x0FDD, a four-byte integer with
    // the low byte first: DD 0F 00 00. The infinite timeout is -1, so four bytes of FF, and the
    // last byte is the compress flag. No endpoint type or size comes in front, as streamWriteImpl
    // writes the body alone.
    const std::vector<Ice::Byte> expected{1, 'h', 0xDD, 0x0F, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1};
    EXPECT_EQ(bytes, expected);
}

// The compress field is compared only in rows where ok is true; in the others its value has no
// effect.
struct StreamCase {
    const char* name;
    std::vector<Ice::Byte> bytes;
    bool ok;
    bool compress;
};

// Cases are shown by name in test listings.
void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

class EndpointStreamTest : public EndpointTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(EndpointStreamTest, ReadsOrRefusesShortInput)
{
    const StreamCase& c = GetParam();
    // 10000 is the type under which the Plugin constructor registers the plain transport. Going to
    // the factory directly lets the test feed it a bare endpoint body, which may be cut short.
    IceInternal::EndpointFactoryPtr factory = IceInternal::getProtocolPluginFacade(m_ic)->getEndpointFactory(10000);
    ASSERT_TRUE(factory);
    Ice::InputStream in(m_ic, Ice::Encoding_1_0, c.bytes);
    if (!c.ok) {
        EXPECT_THROW(factory->read(&in), Ice::UnmarshalOutOfBoundsException);
        return;
    }
    IceInternal::EndpointIPtr endpoint = factory->read(&in);
    // The timeout is fixed here and not part of the row, so every row that is expected to succeed
    // must encode 5.
    EXPECT_EQ(endpoint->timeout(), 5);
    EXPECT_EQ(endpoint->compress(), c.compress);
}

// A complete body here has 11 bytes: two for the host, four for port 1, four for timeout 5 and one
// for compress. The short rows stop after 10 bytes, before the flag, after 9, inside the timeout,
// and after 4, inside the port. The row with a flag of 2 shows that a value other than 1 is also
// read as true.
INSTANTIATE_TEST_SUITE_P(
    Bytes, EndpointStreamTest,
    ::testing::Values(StreamCase{"Complete", {1, 'h', 1, 0, 0, 0, 5, 0, 0, 0, 0}, true, false},
                      StreamCase{"AnyNonZeroCompressIsTrue", {1, 'h', 1, 0, 0, 0, 5, 0, 0, 0, 2}, true, true},
                      StreamCase{"NoCompressByte", {1, 'h', 1, 0, 0, 0, 5, 0, 0, 0}, false, false},
                      StreamCase{"ShortTimeout", {1, 'h', 1, 0, 0, 0, 5, 0, 0}, false, false},
                      StreamCase{"NoPort", {1, 'h', 1, 0}, false, false}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST_F(EndpointTest, CopiesChangeOnlyWhatIsAsked)
{
    IceVessaSocket::EndpointIPtr endpoint =
        parseOurs("vessasocket -h 127.0.0.1 -p 4061 -t 100 --sourceAddress 127.0.0.2");
    // Handles are compared by pointer: asking for the value the endpoint already has returns the
    // same object and makes no copy.
    EXPECT_EQ(endpoint->timeout(100).get(), endpoint.get());
    EXPECT_EQ(endpoint->compress(false).get(), endpoint.get());

    IceInternal::EndpointIPtr longer = endpoint->timeout(200);
    // The source address given above does not appear in the printed form, so this text neither
    // proves nor disproves that the copy kept it.
    EXPECT_EQ(longer->toString(), "vessasocket -h 127.0.0.1 -p 4061 -t 200");
    IceInternal::EndpointIPtr compressed = endpoint->compress(true);
    // The timeout is still 100 here, which shows that timeout(200) made a copy and left the
    // original alone.
    EXPECT_EQ(compressed->toString(), "vessasocket -h 127.0.0.1 -p 4061 -t 100 -z");
    EXPECT_FALSE(same(*compressed, *endpoint));
}

TEST_F(EndpointTest, OrderAndEquality)
{
    IceVessaSocket::EndpointIPtr plain = parseOurs("vessasocket -h 127.0.0.1 -p 4061 -t 100");
    IceVessaSocket::EndpointIPtr twin = parseOurs("vessasocket -h 127.0.0.1 -p 4061 -t 100");
    IceVessaSocket::EndpointIPtr compressed = parseOurs("vessasocket -h 127.0.0.1 -p 4061 -t 100 -z");
    IceVessaSocket::EndpointIPtr shorter = parseOurs("vessasocket -h 127.0.0.1 -p 4061 -t 50 -z");
    Ice::EndpointPtr tcp = parse("tcp -h 127.0.0.1 -p 4061 -t 100");

    EXPECT_TRUE(same(*plain, *twin));
    EXPECT_EQ(plain->hash(), twin->hash());
    // The order is strict: neither of two equal endpoints comes before the other.
    EXPECT_FALSE(before(*plain, *twin));
    // With the same address and timeout, the uncompressed endpoint comes first.
    EXPECT_TRUE(before(*plain, *compressed));
    EXPECT_FALSE(before(*compressed, *plain));
    // The timeout weighs more than compression: 50 with -z comes before 100 without it, though -z
    // alone would put it after.
    EXPECT_TRUE(before(*shorter, *plain));
    EXPECT_FALSE(same(*plain, *tcp));
    // Against another protocol the endpoint types decide: tcp is 1, the transport 10000.
    EXPECT_FALSE(before(*plain, *tcp));
    EXPECT_TRUE(before(*tcp, *plain));
}

TEST_F(EndpointTest, InfoReportsTheEndpoint)
{
    IceVessaSocket::EndpointIPtr endpoint = parseOurs("vessasocket -h 127.0.0.1 -p 4061 -t infinite -z");
    Ice::EndpointInfoPtr info = endpoint->getInfo();
    IceVessaSocket::EndpointInfoPtr ours = IceVessaSocket::EndpointInfoPtr::dynamicCast(info);
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->type(), 10000);
    EXPECT_FALSE(ours->datagram());
    EXPECT_FALSE(ours->secure());
    EXPECT_EQ(ours->host, "127.0.0.1");
    EXPECT_EQ(ours->port, 4061);
    // The text "infinite" is held as -1.
    EXPECT_EQ(ours->timeout, -1);
    EXPECT_TRUE(ours->compress);
}

// A connector of some other protocol, for comparisons across protocols.
class OtherConnector : public IceInternal::Connector {
public:
    IceInternal::TransceiverPtr connect() override { return 0; }
    // The type is what the comparison below turns on. The other overrides return fixed values, and
    // the two operators are not reached, as this connector stands only on the right-hand side.
    Ice::Short type() const override { return 1; }
    std::string toString() const override { return "other"; }
    bool operator==(const IceInternal::Connector&) const override { return false; }
    bool operator<(const IceInternal::Connector&) const override { return false; }
};

TEST_F(EndpointTest, ConnectorsCompareByAddressTimeoutAndId)
{
    // The test makes its own Instance, shared by all connectors below, so the rows differ only in
    // address, timeout and connection id.
    IceVessaSocket::InstancePtr instance = new IceVessaSocket::Instance(m_ic, 10000, "vessasocket", false);
    IceInternal::Address a = IceInternal::getNumericAddress("127.0.0.1");
    IceInternal::setPort(a, 4061);
    IceInternal::Address b = IceInternal::getNumericAddress("127.0.0.2");
    IceInternal::setPort(b, 4061);

    IceInternal::ConnectorPtr base = new IceVessaSocket::Connector(instance, a, 100, "");
    struct Row {
        const char* name;
        IceInternal::ConnectorPtr other;
        bool equal;
        bool baseFirst;
    };
    const Row rows[] = {
        {"same", new IceVessaSocket::Connector(instance, a, 100, ""), true, false},
        {"longer timeout", new IceVessaSocket::Connector(instance, a, 200, ""), false, true},
        {"connection id", new IceVessaSocket::Connector(instance, a, 100, "x"), false, true},
        {"other address", new IceVessaSocket::Connector(instance, b, 100, ""), false, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(*base == *row.other, row.equal) << row.name;
        EXPECT_EQ(*base < *row.other, row.baseFirst) << row.name;
    }
    // Lives on the stack, so no handle may be made from it: the last handle to let go would delete
    // it.
    OtherConnector other;
    EXPECT_FALSE(*base == other);
    EXPECT_FALSE(*base < other) << "type 10000 orders after type 1";
    // Only address and port are printed; the timeout of 100 does not show.
    EXPECT_EQ(base->toString(), "127.0.0.1:4061");
}

} // namespace
