// The read and write threads, the accept thread and the connect function over scripted transport
// calls: partial transfers, the hand-over to a thread when the transport would block, and the
// failures that must end a retry loop, close a socket once, or refuse a socket that is not there.
#include "vessasocket/src/Acceptor.h"
#include "vessasocket/src/Network.h"
#include "vessasocket/src/OpThread.h"
#include "vessasocket/src/tests/testing/ScriptedTransport.h"

#include <Ice/LocalException.h>
#include <IceUtil/Monitor.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <vector>

namespace {

using namespace IceVessaSocket;
using VessaSocketTesting::failure;
using VessaSocketTesting::ScriptedTransport;
using VessaSocketTesting::silentFailure;
using VessaSocketTesting::Step;
using VessaSocketTesting::taken;

// Records what the threads report to Ice, and lets a test wait for a report.
class RecordingCallback : public IceInternal::ReadyCallback, private IceUtil::Monitor<IceUtil::Mutex> {
public:
    // Called from the transfer and accept threads as well as from the test's own, hence the lock.
    void ready(IceInternal::SocketOperation operation, bool value) override
    {
        Lock lock(*this);
        // Reports are added and never cleared, so a test can also ask about one that a later
        // report has overtaken.
        m_reports.push_back(std::make_pair(operation, value));
        notifyAll();
    }

    // True once (operation, value) has been reported, waiting up to 20 s for it.
    bool waitFor(IceInternal::SocketOperation operation, bool value)
    {
        Lock lock(*this);
        const IceUtil::Time deadline = IceUtil::Time::now(IceUtil::Time::Monotonic) + IceUtil::Time::seconds(20);
        for (;;) {
            // Searches the whole history on each pass, so a report made before the wait began
            // counts. For the same reason a second wait for the same pair returns at once and says
            // nothing about a newer report.
            for (size_t i = 0; i < m_reports.size(); ++i) {
                if (m_reports[i].first == operation && m_reports[i].second == value) {
                    return true;
                }
            }
            const IceUtil::Time left = deadline - IceUtil::Time::now(IceUtil::Time::Monotonic);
            if (left <= IceUtil::Time() || !timedWait(left)) {
                return false;
            }
        }
    }

    // Looks without waiting. It suits reports that perform() makes before it returns, and checks
    // that something has not been reported.
    bool reported(IceInternal::SocketOperation operation, bool value)
    {
        Lock lock(*this);
        for (size_t i = 0; i < m_reports.size(); ++i) {
            if (m_reports[i].first == operation && m_reports[i].second == value) {
                return true;
            }
        }
        return false;
    }

private:
    std::vector<std::pair<IceInternal::SocketOperation, bool>> m_reports;
};
typedef IceUtil::Handle<RecordingCallback> RecordingCallbackPtr;

// Gives each test one scripted socket with its callback and a way to start read and write threads
// on it. The calls those threads make are answered by m_transport.
class TransferTest : public ::testing::Test {
protected:
    // The data is filled with 0x5A, while scripted receives deliver 0xAB, so a test can tell which
    // bytes a read has written.
    TransferTest()
        : m_socket(new SocketHandle(ScriptedTransport::handle(1))), m_nativeInfo(new NativeInfo(m_socket)),
          m_callback(new RecordingCallback), m_data(200000, 0x5A)
    {
    }

    ~TransferTest() override
    {
        for (size_t i = 0; i < m_threads.size(); ++i) {
            // Closing the socket first ends a blocking call the thread may still be in, so that
            // destroy() does not meet a thread stuck in the transport. Further rounds of the loop
            // find the socket closed already, which does no harm.
            m_socket->closeNoThrow();
            m_threads[i]->destroy();
        }
    }

    OpThreadPtr start(OpThread* thread)
    {
        // Takes ownership before the thread starts, so the object cannot go away beneath the
        // running thread.
        OpThreadPtr handle = thread;
        handle->start();
        // Threads kept here are destroyed by the fixture, also when an assertion ends the test
        // early.
        m_threads.push_back(handle);
        return handle;
    }
    OpThreadPtr writer() { return start(new WriteThread(m_nativeInfo, m_callback, m_socket)); }
    OpThreadPtr reader() { return start(new ReadThread(m_nativeInfo, m_callback, m_socket)); }

    ScriptedTransport m_transport;
    SocketHandlePtr m_socket;
    NativeInfoPtr m_nativeInfo;
    RecordingCallbackPtr m_callback;
    std::vector<Ice::Byte> m_data;
    std::vector<OpThreadPtr> m_threads;
};

// A way for a send to fail for good, with the number of transport calls allowed before giving up
// and the kind of exception that must result.
struct FailureCase {
    const char* name;
    Step step;
    bool presetInterrupted; // errno is EINTR before the call, as an earlier failure left it
    int expectedCalls;
    bool lost; // Ice::ConnectionLostException rather than Ice::SocketException
};

// Cases are shown by name in test listings.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class SendFailureTest : public TransferTest, public ::testing::WithParamInterface<FailureCase> {};

// A send that keeps failing must end, after a bounded number of calls, in an Ice exception.
TEST_P(SendFailureTest, EndsInAnIceException)
{
    const FailureCase& c = GetParam();
    // With an empty list of first answers, every non-blocking call gets c.step, so a retry loop
    // without a limit would never end.
    m_transport.scriptNonBlocking({}, c.step);
    OpThreadPtr thread = writer();
    // Set after the thread has been started and directly before the send, so that no other call
    // changes errno in between.
    errno = c.presetInterrupted ? EINTR : 0;
    try {
        thread->perform(&m_data[0], 65536);
        // Reached only if perform() returns, which would tell Ice that the send had worked or was
        // pending.
        FAIL() << "no exception";
    } catch (const Ice::ConnectionLostException&) {
        // ConnectionLostException is a kind of SocketException, so it has to be caught first; the
        // other way round both would end up in one handler.
        EXPECT_TRUE(c.lost);
    } catch (const Ice::SocketException&) {
        EXPECT_FALSE(c.lost);
    }
    // The count includes the first call: endless interruption gives one try plus
    // maxInterruptedRetries, while a reset is not retried and gives 1.
    EXPECT_EQ(m_transport.calls(), c.expectedCalls);
}

// A send that takes 0 bytes is treated like a reset, as a lost connection, and not as progress to
// be repeated.
INSTANTIATE_TEST_SUITE_P(Sends, SendFailureTest,
                         ::testing::Values(
                             // Retried, but not without end.
                             FailureCase{"AlwaysInterrupted", failure(EINTR), false, 1 + maxInterruptedRetries, false},
                             // The library failing without setting errno must not be read as the EINTR left before.
                             FailureCase{"SilentFailureAfterAnInterruption", silentFailure(), true, 1, false},
                             // Halved from 65536 down to 1024: 65536, 32768, ..., 1024 and then given up.
                             FailureCase{"NoBuffers", failure(ENOBUFS), false, 7, false},
                             FailureCase{"PeerReset", failure(ECONNRESET), false, 1, true},
                             FailureCase{"TakesNothingAtAll", taken(0), false, 1, true}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(TransferTest, NoBuffersHalvesTheChunkDownTo1024)
{
    m_transport.scriptNonBlocking({}, failure(ENOBUFS));
    EXPECT_THROW(writer()->perform(&m_data[0], 65536), Ice::SocketException);
    // Each refusal halves the length offered. Six halvings lead from 65536 to 1024, which makes
    // seven calls, and a refusal at 1024 ends the send.
    const std::vector<size_t> expected{65536, 32768, 16384, 8192, 4096, 2048, 1024};
    EXPECT_EQ(m_transport.lengths(), expected);
}

TEST_F(TransferTest, PartialSendsGoOnWithTheRest)
{
    m_transport.scriptNonBlocking({}, taken(1000));
    // The result is the total of all five sends, not the last 1000 bytes alone.
    EXPECT_EQ(writer()->perform(&m_data[0], 5000), 5000u);
    // Each call offers what is left, so the lengths fall by the 1000 bytes just taken until
    // nothing remains.
    const std::vector<size_t> expected{5000, 4000, 3000, 2000, 1000};
    EXPECT_EQ(m_transport.lengths(), expected);
}

TEST_F(TransferTest, WouldBlockHandsTheChunkToTheThread)
{
    // The non-blocking try is refused, and the blocking call made by the thread gets its answer
    // only after release(). This holds the thread in the transfer while the test looks at the busy
    // state.
    m_transport.scriptNonBlocking({}, failure(EAGAIN));
    m_transport.scriptBlocking(taken(65536));
    OpThreadPtr thread = writer();
    // A result of 0 means that nothing is finished yet; the chunk now belongs to the thread.
    EXPECT_EQ(thread->perform(&m_data[0], 65536), 0u);
    // Ice must be told to stop trying before perform() returns, or it would come back at once to a
    // thread that is busy.
    EXPECT_TRUE(m_callback->reported(IceInternal::SocketOperationWrite, false));
    EXPECT_EQ(thread->perform(&m_data[0], 65536), 0u) << "still busy with the handed-over chunk";
    m_transport.release();
    ASSERT_TRUE(m_callback->waitFor(IceInternal::SocketOperationWrite, true));
    // Collects the result of the thread's transfer. Ice passes the same chunk again, and the full
    // length tells it that these bytes are done.
    EXPECT_EQ(thread->perform(&m_data[0], 65536), 65536u);
}

TEST_F(TransferTest, SocketClosedUnderABlockedReadIsALostConnectionFromThenOn)
{
    m_transport.scriptNonBlocking({}, failure(EAGAIN));
    // This answer is never released, so only closing the socket can end the receive.
    m_transport.scriptBlocking(taken(10));
    OpThreadPtr thread = reader();
    EXPECT_EQ(thread->perform(&m_data[0], 1000), 0u);
    m_socket->closeNoThrow();
    // Ready is reported for a failure as well. Otherwise Ice would go on waiting and never call
    // again to receive the exception.
    ASSERT_TRUE(m_callback->waitFor(IceInternal::SocketOperationRead, true));
    EXPECT_THROW(thread->perform(&m_data[0], 1000), Ice::ConnectionLostException);
    // The failure stays with the thread: a further call raises it again and does not start a new
    // receive.
    EXPECT_THROW(thread->perform(&m_data[0], 1000), Ice::ConnectionLostException);
    // The test closed the socket itself, and the failing receive must not close it a second time.
    EXPECT_EQ(m_transport.closes(ScriptedTransport::handle(1)), 1);
}

TEST_F(TransferTest, BlockingReadReturnsWithTheFirstData)
{
    m_transport.scriptNonBlocking({}, failure(EAGAIN));
    m_transport.scriptBlocking(taken(100));
    OpThreadPtr thread = reader();
    EXPECT_EQ(thread->perform(&m_data[0], 1000), 0u);
    m_transport.release();
    ASSERT_TRUE(m_callback->waitFor(IceInternal::SocketOperationRead, true));
    // 100 of the 1000 bytes asked for are enough to return; waiting to fill the buffer would hold
    // up a peer that expects an answer first.
    EXPECT_EQ(thread->perform(&m_data[0], 1000), 100u);
    EXPECT_EQ(m_data[0], 0xAB);
}

struct PartialCase {
    const char* name;
    IceInternal::SocketOperation operation;
};

void PrintTo(const PartialCase& c, std::ostream* os)
{
    *os << c.name;
}

class PartialTransferTest : public TransferTest, public ::testing::WithParamInterface<PartialCase> {
protected:
    // Picks the thread that matches the operation, so that one test body covers both directions.
    OpThreadPtr thread() { return GetParam().operation == IceInternal::SocketOperationRead ? reader() : writer(); }
};

// What the transport could not move at once goes to the thread in the same call, and Ice is told
// to wait: reporting ready instead would bring Ice straight back only to find nothing.
TEST_P(PartialTransferTest, HandsTheRestToTheThreadInTheSameCall)
{
    const IceInternal::SocketOperation operation = GetParam().operation;
    // The first try moves 1000 bytes and the next would block, so 4000 of the 5000 remain for the
    // thread.
    m_transport.scriptNonBlocking({taken(1000)}, failure(EAGAIN));
    m_transport.scriptBlocking(taken(4000));
    OpThreadPtr op = thread();
    // Only the bytes already moved are returned. The other 4000 are counted when they are
    // collected, so no byte is reported twice.
    EXPECT_EQ(op->perform(&m_data[0], 5000), 1000u);
    EXPECT_TRUE(m_callback->reported(operation, false));
    EXPECT_FALSE(m_callback->reported(operation, true));
    // Ice goes on from where the first result ended, so the pointer has moved by 1000 and the
    // length has shrunk to 4000.
    EXPECT_EQ(op->perform(&m_data[1000], 4000), 0u) << "still busy with the rest";
    m_transport.release();
    ASSERT_TRUE(m_callback->waitFor(operation, true));
    EXPECT_EQ(op->perform(&m_data[1000], 4000), 4000u);
    // The rest was moved from where the first part ended, not from the start again.
    const std::vector<size_t> lengths = m_transport.lengths();
    // Guards the three index accesses that follow.
    ASSERT_GE(lengths.size(), 3u);
    // The three lengths are the first try, the try that would block, and the thread's blocking
    // call for the same 4000 bytes.
    EXPECT_EQ(lengths[0], 5000u);
    EXPECT_EQ(lengths[1], 4000u);
    EXPECT_EQ(lengths[2], 4000u);
    // Only a read changes the data. The checks cover the last byte of the first part, both ends of
    // the rest, and the byte after it, which must still hold its 0x5A.
    if (operation == IceInternal::SocketOperationRead) {
        EXPECT_EQ(m_data[999], 0xAB);
        EXPECT_EQ(m_data[1000], 0xAB);
        EXPECT_EQ(m_data[4999], 0xAB);
        EXPECT_EQ(m_data[5000], 0x5A);
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, PartialTransferTest,
                         ::testing::Values(PartialCase{"Read", IceInternal::SocketOperationRead},
                                           PartialCase{"Write", IceInternal::SocketOperationWrite}),
                         [](const ::testing::TestParamInfo<PartialCase>& info) {
                             return std::string(info.param.name);
                         });

// What a read thread finds after its blocking receive has brought 100 bytes, and what Ice must get
// to see of it.
struct DrainCase {
    const char* name;
    Step afterFirstData; // what the transport answers once the first data has come
    size_t expected;     // bytes the handed-over read returns
    bool nextLost;       // the call after it raises Ice::ConnectionLostException
};

void PrintTo(const DrainCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadDrainTest : public TransferTest, public ::testing::WithParamInterface<DrainCase> {};

// A blocked read that wakes takes what else is queued without waiting, and bytes that came before
// an end or an error reach Ice before the end does.
TEST_P(ReadDrainTest, ReturnsEverythingQueuedAndKeepsBytesBeforeAnEnd)
{
    const DrainCase& c = GetParam();
    // The first answer sends the read to the thread. The second is what the thread meets when it
    // looks for more after waking, and from then on nothing is queued.
    m_transport.scriptNonBlocking({failure(EAGAIN), c.afterFirstData}, failure(EAGAIN));
    m_transport.scriptBlocking(taken(100));
    OpThreadPtr thread = reader();
    EXPECT_EQ(thread->perform(&m_data[0], 1000), 0u);
    m_transport.release();
    ASSERT_TRUE(m_callback->waitFor(IceInternal::SocketOperationRead, true));
    // For queued data this is 100 + 300 = 400. For an end or a reset it is the 100 bytes alone,
    // since raising the exception now would lose them.
    EXPECT_EQ(thread->perform(&m_data[0], 1000), c.expected);
    if (c.nextLost) {
        // Lets the next call meet the same end again, as a transport would repeat it. The read
        // goes on behind the 100 bytes already delivered.
        m_transport.scriptNonBlocking({}, c.afterFirstData);
        EXPECT_THROW(thread->perform(&m_data[c.expected], 1000 - c.expected), Ice::ConnectionLostException);
    }
}

INSTANTIATE_TEST_SUITE_P(Reads, ReadDrainTest,
                         ::testing::Values(DrainCase{"QueuedDataIsTakenWithoutWaiting", taken(300), 400, false},
                                           DrainCase{"OrderlyEndAfterData", taken(0), 100, true},
                                           DrainCase{"ResetAfterData", failure(ECONNRESET), 100, true}),
                         [](const ::testing::TestParamInfo<DrainCase>& info) { return std::string(info.param.name); });

// The try on Ice's thread that meets the peer's end after some bytes returns them; the end is met
// again, and raised, by the thread that takes the rest.
TEST_F(TransferTest, BytesBeforeThePeersEndReachIceFirst)
{
    // 100 bytes and then the peer's end on the non-blocking calls; the blocking call meets the end
    // as well.
    m_transport.scriptNonBlocking({taken(100)}, taken(0));
    m_transport.scriptBlocking(taken(0));
    OpThreadPtr thread = reader();
    // Returns the bytes and says nothing of the end, because an exception here would discard data
    // that had already arrived.
    EXPECT_EQ(thread->perform(&m_data[0], 1000), 100u);
    m_transport.release();
    ASSERT_TRUE(m_callback->waitFor(IceInternal::SocketOperationRead, true));
    EXPECT_THROW(thread->perform(&m_data[100], 900), Ice::ConnectionLostException);
}

TEST_F(TransferTest, ReceiveOfZeroIsAPeerThatHasGone)
{
    m_transport.scriptNonBlocking({}, taken(0));
    // With no bytes before it, the end is raised by the first call itself, without a hand-over to
    // the thread.
    EXPECT_THROW(reader()->perform(&m_data[0], 1000), Ice::ConnectionLostException);
}

TEST_F(TransferTest, SocketIsClosedOnceHoweverOftenItIsClosed)
{
    // Uses a handle of its own, so its closes are counted apart from those of the fixture's
    // socket.
    SocketHandlePtr socket = new SocketHandle(ScriptedTransport::handle(2));
    closeVessaSocketNoThrow(socket);
    closeVessaSocketNoThrow(socket);
    // The variant that may raise an exception must also accept a socket that is closed already.
    closeVessaSocket(socket);
    EXPECT_EQ(m_transport.closes(ScriptedTransport::handle(2)), 1);
    EXPECT_EQ(vessaFdToString(socket), "<closed>");
}

TEST_F(TransferTest, FailedConnectClosesTheSocketOnceAndRetriesBoundedly)
{
    SocketHandlePtr socket = new SocketHandle(ScriptedTransport::handle(3));
    // Every attempt to connect is interrupted, so only the limit on retries ends the call.
    m_transport.scriptConnect(failure(EINTR));
    IceInternal::Address remote = IceInternal::getNumericAddress("127.0.0.1");
    // No connection is made to this address; the scripted answer decides the outcome.
    IceInternal::setPort(remote, 4061);
    EXPECT_THROW(doVessaConnect(socket, remote), Ice::SocketException);
    EXPECT_EQ(m_transport.calls(), 1 + maxInterruptedRetries);
    // The connect function closes the socket itself when it fails, so a caller that closes it
    // again, as happens next, must not reach the transport twice.
    EXPECT_TRUE(socket->closed());
    closeVessaSocketNoThrow(socket);
    EXPECT_EQ(m_transport.closes(ScriptedTransport::handle(3)), 1);
}

struct ConnectCase {
    const char* name;
    int error;
    // True where the error must surface as ConnectionRefusedException, false where it must be the
    // more general ConnectFailedException.
    bool refused;
};

void PrintTo(const ConnectCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConnectFailureTest : public TransferTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectFailureTest, IsClassedAndClosesTheSocket)
{
    SocketHandlePtr socket = new SocketHandle(ScriptedTransport::handle(4));
    m_transport.scriptConnect(failure(GetParam().error));
    IceInternal::Address remote = IceInternal::getNumericAddress("127.0.0.1");
    IceInternal::setPort(remote, 4061);
    // The refused exception derives from the connect-failed one, so it is caught first. Both must
    // carry the transport's error code unchanged.
    try {
        doVessaConnect(socket, remote);
        FAIL() << "connected";
    } catch (const Ice::ConnectionRefusedException& ex) {
        EXPECT_TRUE(GetParam().refused);
        EXPECT_EQ(ex.error, GetParam().error);
    } catch (const Ice::ConnectFailedException& ex) {
        EXPECT_FALSE(GetParam().refused);
        EXPECT_EQ(ex.error, GetParam().error);
    }
    // Whatever the class of the error, the socket ends up closed, and closed only once.
    EXPECT_TRUE(socket->closed());
    EXPECT_EQ(m_transport.closes(ScriptedTransport::handle(4)), 1);
}

INSTANTIATE_TEST_SUITE_P(Errors, ConnectFailureTest,
                         ::testing::Values(ConnectCase{"Refused", ECONNREFUSED, true},
                                           ConnectCase{"HandshakeFailed", EHOSTUNREACH, false}),
                         [](const ::testing::TestParamInfo<ConnectCase>& info) {
                             return std::string(info.param.name);
                         });

// Adds a listening socket with its own NativeInfo, separate from the transfer socket of the base
// fixture, and shares the base's callback.
class AcceptThreadTest : public TransferTest {
protected:
    AcceptThreadTest()
        : m_listener(new SocketHandle(ScriptedTransport::handle(5))), m_acceptorInfo(new NativeInfo(m_listener))
    {
        // Has to be set before an accept thread starts, as the thread reports an accepted socket
        // through it.
        m_acceptorInfo->setReadyCallback(m_callback);
    }

    SocketHandlePtr m_listener;
    NativeInfoPtr m_acceptorInfo;
};

TEST_F(AcceptThreadTest, HandsOverTheSocketThenRefusesAfterDestroy)
{
    // Queued before the thread starts, so its first accept succeeds.
    m_transport.queueAccepted(ScriptedTransport::handle(6));
    AcceptThreadPtr thread = new AcceptThread(m_acceptorInfo, m_listener);
    thread->start();
    ASSERT_TRUE(m_callback->waitFor(IceInternal::SocketOperationRead, true));
    SocketHandlePtr accepted = thread->accept();
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->get(), ScriptedTransport::handle(6));
    // Taking the socket reports not ready, so that Ice does not call accept() again until another
    // connection has come.
    EXPECT_TRUE(m_callback->reported(IceInternal::SocketOperationRead, false));

    // The order matters: closing the listener ends an accept the thread is blocked in, destroy()
    // tells it to finish, and only then can the join return.
    m_listener->closeNoThrow();
    thread->destroy();
    thread->getThreadControl().join();
    // Nothing waits any more: no transceiver without a socket may come of this.
    EXPECT_THROW(thread->accept(), Ice::SocketException);
    EXPECT_THROW(thread->accept(), Ice::SocketException);
    // The socket taken by accept() belongs to the caller, so closing it is the test's job and not
    // the thread's.
    accepted->closeNoThrow();
}

// Covers a connection that was accepted but never collected: nobody else knows of that socket, so
// destroy() has to close it or it would stay open.
TEST_F(AcceptThreadTest, SocketNotTakenByIceIsClosedByDestroy)
{
    m_transport.queueAccepted(ScriptedTransport::handle(7));
    AcceptThreadPtr thread = new AcceptThread(m_acceptorInfo, m_listener);
    thread->start();
    // Makes sure the thread already holds the accepted socket before the shutdown begins.
    ASSERT_TRUE(m_callback->waitFor(IceInternal::SocketOperationRead, true));
    m_listener->closeNoThrow();
    thread->destroy();
    thread->getThreadControl().join();
    EXPECT_EQ(m_transport.closes(ScriptedTransport::handle(7)), 1);
    // The closed socket must not be handed out afterwards; accept() raises an exception instead.
    EXPECT_THROW(thread->accept(), Ice::SocketException);
}

} // namespace
