// The transceiver and the acceptor driven as Ice drives them, over the in-memory stand-in of the
// transport, with a recording ready callback in place of Ice's thread pool.
#include "vessasocket/src/Transceiver.h"
#include "vessasocket/src/Acceptor.h"
#include "vessasocket/src/EndpointI.h"
#include "vessasocket/src/tests/testing/LoopbackTransport.h"
#include "vessasocket/src/tests/testing/TransportKeeper.h"

#include <Ice/Buffer.h>
#include <Ice/Ice.h>
#include <IceUtil/Monitor.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

using namespace IceVessaSocket;

// Remembers only the latest value reported for each operation, so a report of not ready cancels an
// earlier ready. The read loop below relies on that: a leftover ready would let it spin without
// waiting.
class RecordingCallback : public IceInternal::ReadyCallback, private IceUtil::Monitor<IceUtil::Mutex> {
public:
    void ready(IceInternal::SocketOperation operation, bool value) override
    {
        Lock lock(*this);
        m_state[operation] = value;
        // Wakes every waiter, because each looks for its own operation and checks the map again.
        notifyAll();
    }

    // Waits up to 20 s until operation is marked ready.
    bool waitReady(IceInternal::SocketOperation operation)
    {
        Lock lock(*this);
        // The deadline is fixed once, on a clock that does not jump, so being woken by reports
        // about other operations does not stretch the 20 s.
        const IceUtil::Time deadline = IceUtil::Time::now(IceUtil::Time::Monotonic) + IceUtil::Time::seconds(20);
        // An operation never reported gets a false entry here, the same as one reported not ready.
        // The monitor is released while timedWait sleeps, which lets ready() in.
        while (!m_state[operation]) {
            const IceUtil::Time left = deadline - IceUtil::Time::now(IceUtil::Time::Monotonic);
            if (left <= IceUtil::Time() || !timedWait(left)) {
                return false;
            }
        }
        return true;
    }

    bool isReady(IceInternal::SocketOperation operation)
    {
        Lock lock(*this);
        return m_state[operation];
    }

private:
    std::map<int, bool> m_state;
};
typedef IceUtil::Handle<RecordingCallback> RecordingCallbackPtr;

class TransceiverTest : public ::testing::Test {
protected:
    // A plain communicator without the plug-in is enough, since the tests build the transceivers
    // themselves on an Instance of the unsecured protocol.
    TransceiverTest() : m_ic(Ice::initialize()), m_instance(new Instance(m_ic, 10000, "vessasocket", false)) {}
    ~TransceiverTest() override { m_ic->destroy(); }

    // Takes a numeric address, so no name lookup is involved. Port 0 asks for a free port to be
    // chosen.
    static IceInternal::Address address(const char* host, int port)
    {
        IceInternal::Address a = IceInternal::getNumericAddress(host);
        IceInternal::setPort(a, port);
        return a;
    }

    // Drives an outgoing transceiver through both initialize calls.
    IceInternal::SocketOperation connect(const TransceiverPtr& t, const RecordingCallbackPtr& callback)
    {
        // The callback must be set before initialize, because the outcome of the connect is
        // reported through it.
        t->setReadyCallback(callback);
        IceInternal::Buffer r, w;
        EXPECT_EQ(t->initialize(r, w), IceInternal::SocketOperationConnect);
        EXPECT_TRUE(callback->waitReady(IceInternal::SocketOperationConnect));
        // The second call completes the connect: it returns what Ice has to wait for next, or
        // raises the error if the connect failed.
        return t->initialize(r, w);
    }

    // Declared first, so it is there before anything that can open a socket and is destroyed after
    // the communicator and the instance are gone.
    VessaSocketTesting::LoopbackTransport m_loopback;
    Ice::CommunicatorPtr m_ic;
    InstancePtr m_instance;
};

TEST_F(TransceiverTest, OutgoingAndAcceptedBothBecomeReadyAndCarryBytes)
{
    // The listener is bound to port 0, and the address read back into bound carries the port
    // chosen, which the client then connects to.
    SocketHandlePtr listener = createVessaSocket(address("127.0.0.1", 0), true);
    IceInternal::Address bound;
    vessaFdToLocalAddress(listener, bound);

    RecordingCallbackPtr clientReady = new RecordingCallback;
    TransceiverPtr client = new Transceiver(m_instance, bound);
    EXPECT_EQ(connect(client, clientReady), IceInternal::SocketOperationNone);
    // Both directions are ready straight after the connect, so that Ice tries to read and write
    // without waiting for a first event.
    EXPECT_TRUE(clientReady->isReady(IceInternal::SocketOperationRead));
    EXPECT_TRUE(clientReady->isReady(IceInternal::SocketOperationWrite));
    EXPECT_NE(client->toString().find("remote address = 127.0.0.1:"), std::string::npos) << client->toString();

    RecordingCallbackPtr serverReady = new RecordingCallback;
    // A transceiver made from an accepted socket has no connect to wait for, so one initialize
    // call finishes it.
    TransceiverPtr server = new Transceiver(m_instance, doVessaAccept(listener));
    server->setReadyCallback(serverReady);
    IceInternal::Buffer r, w;
    EXPECT_EQ(server->initialize(r, w), IceInternal::SocketOperationNone) << "accepted: connected at once";

    IceInternal::Buffer out;
    out.b.resize(200000);
    std::fill(out.b.begin(), out.b.end(), static_cast<Ice::Byte>(0x42));
    out.i = out.b.begin();
    // The server has read nothing yet, so all 200000 bytes must be taken without its help. The
    // call leaves out.i at the end, which is why the repeated write has nothing to do.
    EXPECT_EQ(client->write(out), IceInternal::SocketOperationNone);
    EXPECT_EQ(client->write(out), IceInternal::SocketOperationNone) << "a written buffer needs nothing more";

    IceInternal::Buffer in;
    in.b.resize(200000);
    in.i = in.b.begin();
    // Each read moves in.i on by what it got, and a result of SocketOperationRead means to wait
    // before trying again. The bytes may come in any number of pieces.
    while (in.i != in.b.end()) {
        if (server->read(in) == IceInternal::SocketOperationRead) {
            ASSERT_TRUE(serverReady->waitReady(IceInternal::SocketOperationRead));
        }
    }
    EXPECT_EQ(in.b[199999], 0x42);
    EXPECT_EQ(server->read(in), IceInternal::SocketOperationNone) << "a full buffer needs nothing more";

    Ice::TCPConnectionInfoPtr info = Ice::TCPConnectionInfoPtr::dynamicCast(client->getInfo());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->remoteAddress, "127.0.0.1");
    EXPECT_EQ(info->remotePort, IceInternal::getPort(bound));
    EXPECT_EQ(info->rcvSize, -1);

    // The side that starts the close goes on to wait for a read, to see the peer's end; the side
    // that answers has nothing to wait for.
    EXPECT_EQ(client->closing(true, Ice::CloseConnectionException(__FILE__, __LINE__)),
              IceInternal::SocketOperationRead);
    EXPECT_EQ(server->closing(false, Ice::CloseConnectionException(__FILE__, __LINE__)),
              IceInternal::SocketOperationNone);
    // The server's read thread is blocked in a receive; close returns once it has ended.
    in.i = in.b.begin();
    EXPECT_EQ(server->read(in), IceInternal::SocketOperationRead);
    // Has to end a receive that no data will ever finish, so a close that only waited for the read
    // thread would hang here.
    server->close();
    client->close();
    listener->close();

    // Once closed, the transceiver still answers getInfo, with -1 for both ports instead of
    // raising an exception.
    info = Ice::TCPConnectionInfoPtr::dynamicCast(client->getInfo());
    EXPECT_EQ(info->localAddress, "");
    EXPECT_EQ(info->localPort, -1);
    EXPECT_EQ(info->remotePort, -1);
    // Listener, client and accepted socket have each been closed, so none is left open.
    EXPECT_EQ(m_loopback.openSockets(), 0);
}

TEST_F(TransceiverTest, PeerGoneIsALostConnection)
{
    SocketHandlePtr listener = createVessaSocket(address("127.0.0.1", 0), true);
    IceInternal::Address bound;
    vessaFdToLocalAddress(listener, bound);
    RecordingCallbackPtr clientReady = new RecordingCallback;
    TransceiverPtr client = new Transceiver(m_instance, bound);
    ASSERT_EQ(connect(client, clientReady), IceInternal::SocketOperationNone);
    SocketHandlePtr accepted = doVessaAccept(listener);
    // Closing the accepted socket plays the part of a peer that goes away without sending a byte.
    accepted->close();

    IceInternal::Buffer in;
    in.b.resize(10);
    in.i = in.b.begin();
    // The end need not have arrived at the first read, so the loop waits and retries for as long
    // as the transceiver asks for that, until the exception comes.
    EXPECT_THROW(
        {
            while (client->read(in) == IceInternal::SocketOperationRead) {
                ASSERT_TRUE(clientReady->waitReady(IceInternal::SocketOperationRead));
            }
        },
        Ice::ConnectionLostException);
    EXPECT_THROW(client->read(in), Ice::ConnectionLostException) << "and on every later read";
    client->close();
    listener->close();
}

TEST_F(TransceiverTest, RefusedConnectIsRaisedBySecondInitializeAndClosesOnce)
{
    RecordingCallbackPtr ready = new RecordingCallback;
    // Nothing listens on this port in the loopback transport, so the connect is refused.
    TransceiverPtr client = new Transceiver(m_instance, address("127.0.0.1", 9));
    // The expectations inside connect() must still hold: the failure is also reported as ready,
    // and the error comes only from the second initialize.
    EXPECT_THROW(connect(client, ready), Ice::ConnectionRefusedException);
    EXPECT_EQ(m_loopback.openSockets(), 0) << "the failed connect closed its socket";
    // The socket is already gone, so this close has to do nothing and must not raise an exception.
    client->close();
    EXPECT_EQ(client->toString(), "");
}

struct DetailCase {
    const char* name;
    const char* host;
    // True where the detailed description must list the local interfaces, false where it must not.
    bool listsInterfaces;
};

// Cases are shown by name in test listings.
void PrintTo(const DetailCase& c, std::ostream* os)
{
    *os << c.name;
}

// Builds on TransceiverTest for its loopback transport, which the fixture sets up before the test
// makes its own communicator.
class AcceptorTest : public TransceiverTest, public ::testing::WithParamInterface<DetailCase> {};

TEST_P(AcceptorTest, PublishesTheChosenPortAndDescribesItself)
{
    // The fixture's communicator does not know the protocol, so this one loads the plug-in,
    // without initialising it, to be able to parse the endpoint.
    Ice::InitializationData init;
    init.properties = VessaSocketTesting::pluginProperties();
    init.properties->setProperty("Ice.InitPlugins", "0");
    Ice::CommunicatorHolder ic(Ice::initialize(init));
    EndpointIPtr endpoint = EndpointIPtr::dynamicCast(
        ic->stringToProxy(std::string("echo:vessasocket -p 0 -h ") + GetParam().host)->ice_getEndpoints().at(0));
    ASSERT_TRUE(endpoint);
    IceInternal::AcceptorPtr acceptor = endpoint->acceptor("adapter");
    // Listening settles the port: the endpoint asked for port 0, and the one returned must carry
    // the port chosen.
    IceInternal::EndpointIPtr published = acceptor->listen();
    // The spaces around the option make this match the whole value 0 and not the start or end of a
    // longer number.
    EXPECT_EQ(published->toString().find(" -p 0 "), std::string::npos) << published->toString();
    const std::string detail = acceptor->toDetailedString();
    // The detailed text must begin with the acceptor's own address, as a backward search from
    // position 0 can match only there.
    EXPECT_EQ(detail.rfind("local address = " + acceptor->toString(), 0), 0u) << detail;
    EXPECT_EQ(detail.find("\nlocal interfaces = ") != std::string::npos, GetParam().listsInterfaces) << detail;

    // A fixed port is published unchanged.
    IceInternal::EndpointIPtr fixed = IceVessaSocket::EndpointIPtr::dynamicCast(published)->endpoint(
        IceVessaSocket::AcceptorPtr::dynamicCast(acceptor));
    // Compares pointers: when the port already agrees, the endpoint must return itself and not an
    // equal copy.
    EXPECT_EQ(fixed.get(), published.get());
    acceptor->close();
    EXPECT_THROW(acceptor->accept(), Ice::SocketException) << "no accept after close";
}

// The wildcard address listens on every interface, so only there is a list of them expected.
INSTANTIATE_TEST_SUITE_P(Hosts, AcceptorTest,
                         ::testing::Values(DetailCase{"Loopback", "127.0.0.1", false},
                                           DetailCase{"Wildcard", "0.0.0.0", true}),
                         [](const ::testing::TestParamInfo<DetailCase>& info) { return std::string(info.param.name); });

} // namespace
