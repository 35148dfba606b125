/*
 * Checks that the code generated from the Slice definitions works with the Ice runtime, first by
 * comparing a marshalled structure byte for byte and reading it back, then by calling a servant
 * through a real TCP connection between two communicators in one process.
 */
#include <Smoke.h>

#include <Ice/Ice.h>
#include <gtest/gtest.h>

namespace {

class EchoI : public SmokeTest::Echo {
public:
    SmokeTest::Sample reflect(const SmokeTest::Sample& s, const Ice::Current&) override
    {
        SmokeTest::Sample reply = s;
        // The changed number shows that the servant ran.
        reply.number += 1;
        return reply;
    }
};

TEST(SliceSmoke, GeneratedTypesMarshalOnEncoding10)
{
    Ice::CommunicatorHolder ich(Ice::initialize());
    SmokeTest::Sample in;
    in.number = 0x01020304;
    in.text = "ab";
    in.colour = SmokeTest::Blue;
    Ice::OutputStream out(ich.communicator(), Ice::Encoding_1_0);
    out.write(in);
    std::vector<Ice::Byte> bytes;
    out.finished(bytes);
    // The integer is little-endian, the string is a length byte of 2 and its characters, and the
    // enumerator takes one byte.
    const std::vector<Ice::Byte> expected{0x04, 0x03, 0x02, 0x01, 0x02, 'a', 'b', 0x02};
    EXPECT_EQ(bytes, expected);

    Ice::InputStream input(ich.communicator(), Ice::Encoding_1_0, bytes);
    SmokeTest::Sample back;
    input.read(back);
    EXPECT_EQ(back, in);
}

TEST(SliceSmoke, CallOverLoopbackTcp)
{
    Ice::InitializationData server;
    server.properties = Ice::createProperties();
    Ice::CommunicatorHolder serverIc(Ice::initialize(server));
    // Port 0 lets the system choose a free port, so the client needs the proxy text made from this
    // adapter.
    Ice::ObjectAdapterPtr adapter = serverIc->createObjectAdapterWithEndpoints("Smoke", "tcp -h 127.0.0.1 -p 0");
    adapter->add(new EchoI, Ice::stringToIdentity("echo"));
    adapter->activate();

    Ice::CommunicatorHolder clientIc(Ice::initialize());
    Ice::ObjectPrx base =
        clientIc->stringToProxy(serverIc->proxyToString(adapter->createProxy(Ice::stringToIdentity("echo"))));
    // Turning collocation off forces the call through the transport.
    SmokeTest::EchoPrx echo = SmokeTest::EchoPrx::checkedCast(base->ice_collocationOptimized(false));
    ASSERT_TRUE(echo);
    SmokeTest::Sample s;
    s.number = 41;
    s.text = "x";
    s.colour = SmokeTest::Green;
    EXPECT_EQ(echo->reflect(s).number, 42);
}

} // namespace
