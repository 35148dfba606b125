// Two in-process ends run the control channel over a harness that carries their datagrams as
// bytes and lets a test lose, repeat, reorder or tamper with them. Each end is a real flow of the
// flow table with its context, pipeline and channel; the packet-queue boundary is the harness.
// Both flows stay locked for the whole test, as the core holds them around its work, so the real
// timers cannot fire in between; a test fires a channel's timer by hand instead.
#include "transport/src/ipq/controlChannel.h"
#include "transport/src/bridge/queueManager.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/flow/flowTable.h"
#include "transport/src/npu/bufferNpu.h"
#include "transport/src/pipeline/pipeline.h"
#include "transport/tests/testing/PipelineUnits.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using VessaTesting::clearFeatures;
const auto bytesOf = VessaTesting::payloadBytes;
using Notice = std::pair<uint32_t, uint64_t>;

// The queue and notification callbacks get a pointer to this as their owner, so an End must stay
// at its address while its flow exists.
struct End {
    flowContext_t* flow = nullptr;
    std::deque<Bytes> outbox;     // what it sent
    std::vector<Bytes> delivered; // what reached its application side
    std::vector<Notice> notices;
};

// Reports room at all times, so no test here meets back-pressure from the queue.
int isFull(uint32_t, int32_t, void*)
{
    return 0;
}

// Takes over the unit: its payload is copied out first and the unit is then freed. Direction 0 is
// what the end sends and goes to the outbox; anything else has passed the channel and pipeline and
// counts as delivered.
int enqueue(uint32_t direction, int32_t, void* owner, apu_t* unit)
{
    End* end = static_cast<End*>(owner);
    (direction == 0 ? end->outbox.emplace_back(bytesOf(unit)) : end->delivered.emplace_back(bytesOf(unit)));
    apuFree(unit);
    return 0;
}

// A notification without info is stored with 99, so it cannot pass for one that carries reason 0.
void notify(uint32_t, void* owner, uint32_t code, const flowNotifyInfo_t* info)
{
    static_cast<End*>(owner)->notices.emplace_back(code, info != nullptr ? info->reason : 99);
}

// Secrets are drawn from the core's random source; a fixed sequence keeps every run the same.
uint32_t g_nextRandom;

// Each value is computed from the one before, with unsigned wrap-around. SetUp restarts the
// sequence at 7, and since both ends draw from it in turn, their secrets differ but repeat from
// run to run.
uint32_t fixedRandom()
{
    g_nextRandom = g_nextRandom * 1103515245u + 12345u;
    return g_nextRandom;
}

class ControlChannelTest : public VessaTesting::TransportTest {
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        g_nextRandom = 7;
        m_rand = boostrapped_osif.core_rand;
        // Replaced before any flow is created, because the channels draw their secrets from it.
        boostrapped_osif.core_rand = fixedRandom;
        apuSetAttributeCatalogue(ipqSchemaCatalogue(), IPQ_SCHEMA_CATALOGUE_SIZE);
        ASSERT_EQ(init_module_apu(&m_apuModule), 0);
        ASSERT_EQ(init_module_pipeline(&m_pipelineModule), 0);
        clearFeatures();
        ASSERT_EQ(init_module_control_channel(&m_ccModule), 0);
        // Called once the modules are up and the feature table is cleared, but before the flows
        // exist, so the flows' pipelines can be built from what a derived fixture registers.
        registerFeatures();
        // The provider table is global, so the previous queue is kept and put back in TearDown.
        m_savedQueues = cachedApiProviders[CACHED_API_PACKET_QUEUE];
        cachedApiProviders[CACHED_API_PACKET_QUEUE] = &m_queues;
        m_flows = static_cast<flow_api_t*>(cachedApiProviders[CACHED_API_FLOW]);
        for (End* e : {&m_client, &m_server}) {
            void* context = nullptr;
            // The flow comes back locked and stays so. A negative result means that no flow was
            // created.
            ASSERT_GE(m_flows->createLockedFlow("test", &context), 0);
            e->flow = static_cast<flowContext_t*>(context);
            ASSERT_EQ(initializeFlowContext(e->flow, nullptr), 0);
            e->flow->notify = notify;
            e->flow->notifyContext = e;
            ASSERT_EQ(controlChannelKeepReady(e->flow), 1);
        }
    }

    void TearDown() override
    {
        // The flows go first, while the modules and the harness queue are still in place: deleting
        // an established flow sends a reset through that queue. The null check covers a test that
        // has deleted its flow itself.
        for (End* e : {&m_client, &m_server}) {
            if (e->flow != nullptr) {
                m_flows->deleteFlow(static_cast<int32_t>(e->flow->number), flowContextRelease);
            }
        }
        cachedApiProviders[CACHED_API_PACKET_QUEUE] = m_savedQueues;
        uninit_module_control_channel(&m_ccModule);
        uninit_module_pipeline(&m_pipelineModule);
        uninit_module_apu(&m_apuModule);
        apuSetAttributeCatalogue(nullptr, 0);
        boostrapped_osif.core_rand = m_rand;
        TransportTest::TearDown();
    }

    virtual void registerFeatures() {}

    static controlChannel_t* cc(End& e) { return e.flow->controlChannel; }
    static uint64_t state(End& e) { return cc(e)->fsm->fsmGetState(cc(e)->instance); }

    // The direction is set after prepareContext so that the caller's choice stands. Egress is the
    // default because most tests act from the sending side; deliver passes ingress.
    static eventContext_t context(End& e, uint32_t direction = FLOW_EGRESS)
    {
        eventContext_t c;
        prepareContext(&c, e.flow);
        c.direction = direction;
        return c;
    }

    // Hands one datagram to an end as the core's ingress does; true when its channel consumed it.
    static bool deliver(End& to, const Bytes& bytes)
    {
        npuDataDescriptor_t d{bytes.size(), 0, bytes.data()};
        apu_t* unit = apuFromNative(&d);
        EXPECT_NE(unit, nullptr);
        eventContext_t c = context(to, FLOW_INGRESS);
        // Consumed covers both a message the channel acted on and one it dropped, so callers look
        // at the counters or the state to tell them apart. Other units go on through the ingress
        // pipeline and end in delivered.
        if (controlChannelConsumeApu(&c, unit, nullptr)) {
            return true;
        }
        dispatchIngressApu(&c, unit);
        return false;
    }

    // Sends application data from an end as the core's egress does; false when the channel refused it.
    static bool sendData(End& from, const Bytes& data)
    {
        apu_t* unit = apuAlloc(6);
        // Makes room for the data in the new unit; the copy below then fills data.size() bytes at
        // the payload pointer and does not look at the returned length.
        apuInsertPayload(unit, 6, 0, data.size());
        uint64_t length = 0;
        memcpy(apuGetPayload(unit, 6, nullptr, &length), data.data(), data.size());
        eventContext_t c = context(from);
        // A refused unit never reaches the egress pipeline, so nothing appears in the outbox for
        // it.
        if (controlChannelConsumeApu(&c, unit, nullptr)) {
            return false;
        }
        dispatchEgressApu(&c, unit);
        return true;
    }

    // Runs the timer's handler directly, whatever time has passed, so a test decides how many
    // periods go by.
    static void fire(End& e, uint32_t timer)
    {
        eventContext_t c = context(e);
        controlChannelOnTimer(&c, timer);
    }

    static Bytes take(End& from)
    {
        // The expectation records the failure without leaving the function, and the early return
        // then keeps front() off an empty queue. Datagrams come out oldest first.
        EXPECT_FALSE(from.outbox.empty());
        if (from.outbox.empty()) {
            return Bytes();
        }
        Bytes b = from.outbox.front();
        from.outbox.pop_front();
        return b;
    }

    // Carries the three handshake messages: hello, reply and acknowledgement. The notices are
    // cleared at the end so that tests see only what happens afterwards. A failed ASSERT leaves
    // just this function, not the calling test.
    void establish()
    {
        eventContext_t c = context(m_client);
        controlChannelInitiateHandshake(&c, 0);
        ASSERT_TRUE(deliver(m_server, take(m_client)));
        ASSERT_TRUE(deliver(m_client, take(m_server)));
        ASSERT_TRUE(deliver(m_server, take(m_client)));
        ASSERT_EQ(state(m_client), CC_ESTABLISHED);
        ASSERT_EQ(state(m_server), CC_ESTABLISHED);
        m_client.notices.clear();
        m_server.notices.clear();
    }

public:
    // Public because the row functions of the wrong-secret test reach the ends through a
    // ControlChannelTest reference, which a derived test class may not do with protected members.
    End m_client;
    End m_server;

protected:
    module_api_t m_apuModule{"module_apu"};
    module_api_t m_pipelineModule{"module_pipeline"};
    module_api_t m_ccModule{"module_control_channel"};
    packet_queue_api_t m_queues{isFull, enqueue};
    void* m_savedQueues = nullptr;
    uint32_t (*m_rand)(void) = nullptr;
    flow_api_t* m_flows = nullptr;
};

TEST_F(ControlChannelTest, HandshakeEstablishesBothEndsWithEachOthersSecrets)
{
    eventContext_t c = context(m_client);
    EXPECT_EQ(controlChannelInitiateHandshake(&c, 0), CC_HANDSHAKE_WAIT_FOR_REPLY);
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    EXPECT_EQ(state(m_server), CC_HANDSHAKE_WAIT_FOR_ACK);
    ASSERT_TRUE(deliver(m_client, take(m_server)));
    // The client is established by the reply alone, one message earlier than the server, which
    // waits for the acknowledgement.
    EXPECT_EQ(state(m_client), CC_ESTABLISHED);
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    EXPECT_EQ(state(m_server), CC_ESTABLISHED);
    // Each end must hold as peer secret what the other drew as its own, otherwise every later
    // message would be dropped as wrongly signed.
    EXPECT_EQ(m_client.flow->wire->cc.peerSecret, m_server.flow->wire->cc.ownSecret);
    EXPECT_EQ(m_server.flow->wire->cc.peerSecret, m_client.flow->wire->cc.ownSecret);
    ASSERT_NE(m_client.flow->wire->cc.schema, nullptr);
    EXPECT_EQ(m_client.flow->wire->cc.schema->number, 11u);
    EXPECT_EQ(cc(m_client)->droppedMessages + cc(m_server)->droppedMessages, 0u);
    for (End* e : {&m_client, &m_server}) {
        ASSERT_EQ(e->notices.size(), 1u);
        EXPECT_EQ(e->notices[0].first, FLOW_NOTIFY_ESTABLISHED);
        EXPECT_EQ(e->flow->mtu, apuGetMtu(6) - 6) << "the base header's bytes come off the path MTU";
        EXPECT_TRUE(e->outbox.empty());
    }
}

TEST_F(ControlChannelTest, EveryMessageSignedWithAnotherSecretIsDroppedCountedAndNotActedOn)
{
    // Each row makes one message at the sending end; its keyed byte is then that of another secret.
    struct Case {
        const char* name;
        std::function<void(ControlChannelTest&)> make;
        // Zero does not mean the last byte: it selects the check value inside a handshake message.
        // A 1 selects the last byte of the datagram, which belongs to the trailer.
        size_t keyedByte; // from the end of the datagram
        // Whether the handshake is completed before the row's message is made.
        bool established;
    };
    const Case cases[] = {
        {"hello",
         [](ControlChannelTest& t) {
             // The server makes this hello, and the swap moves it to where the loop takes its
             // message from. The client, which has not started a handshake, is then the receiver.
             eventContext_t c = context(t.m_server);
             controlChannelInitiateHandshake(&c, 0);
             t.m_client.outbox.swap(t.m_server.outbox);
         },
         0, false},
        {"reply acknowledgement",
         [](ControlChannelTest& t) {
             // Runs the handshake up to its last message, which stays in the client's outbox while
             // the server is still waiting for it.
             eventContext_t c = context(t.m_client);
             controlChannelInitiateHandshake(&c, 0);
             ASSERT_TRUE(deliver(t.m_server, take(t.m_client)));
             ASSERT_TRUE(deliver(t.m_client, take(t.m_server)));
         },
         0, false},
        {"reply",
         [](ControlChannelTest& t) {
             eventContext_t c = context(t.m_client);
             controlChannelInitiateHandshake(&c, 0);
             ASSERT_TRUE(deliver(t.m_server, take(t.m_client)));
             // The reply now travels from the server; swap the roles of the outboxes below.
             t.m_client.outbox.swap(t.m_server.outbox);
         },
         0, false},
        {"service report",
         [](ControlChannelTest& t) {
             eventContext_t c = context(t.m_client);
             controlChannelServiceReport(&c);
         },
         1, true},
        {"reset",
         [](ControlChannelTest& t) {
             eventContext_t c = context(t.m_client);
             controlChannelInitiateReset(&c);
         },
         1, true},
        {"disconnect FIN",
         [](ControlChannelTest& t) {
             eventContext_t c = context(t.m_client);
             controlChannelInitiateGoodbye(&c, 0);
         },
         1, true},
        {"data",
         [](ControlChannelTest& t) {
             ASSERT_TRUE(sendData(t.m_client, Bytes{1, 2, 3}));
         },
         1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each row starts from fresh flows. The old ones are deleted while the ends still point to
        // them, then the ends are emptied, then both are built again. The framework's own SetUp
        // and TearDown pair up with the ones called here.
        TearDown();
        m_client = End();
        m_server = End();
        SetUp();
        if (k.established) {
            establish();
        }
        k.make(*this);
        Bytes message = take(m_client);
        ASSERT_GE(message.size(), 6u);
        // The handshake's check value sits at bytes 20 to 23, the trailer's at the datagram's end.
        size_t at = k.keyedByte == 0 ? 23 : message.size() - k.keyedByte;
        // XOR with a non-zero value always changes the byte, whatever the secrets were.
        message[at] ^= 0x5A;
        // Of the handshake rows only the acknowledgement travels to the server; the hello and the
        // reply are delivered to the client.
        bool toServer = k.established || std::string(k.name) == "reply acknowledgement";
        End& receiver = toServer ? m_server : m_client;
        uint64_t before = state(receiver);
        uint64_t dropped = cc(receiver)->droppedMessages;
        uint64_t global = controlChannelDroppedMessages();
        // Removes what an earlier handshake step reported, so that the check for no notices below
        // speaks of this message alone.
        receiver.notices.clear();
        EXPECT_TRUE(deliver(receiver, message));
        EXPECT_EQ(cc(receiver)->droppedMessages, dropped + 1);
        EXPECT_EQ(controlChannelDroppedMessages(), global + 1);
        EXPECT_EQ(state(receiver), before) << "a mismatch is never acted on";
        EXPECT_TRUE(receiver.outbox.empty()) << "nothing is answered";
        EXPECT_TRUE(receiver.delivered.empty()) << "nothing reaches the application";
        EXPECT_TRUE(receiver.notices.empty());
    }
}

TEST_F(ControlChannelTest, ACorruptedByteAnywhereInAControlMessageIsNeverActedOn)
{
    establish();
    eventContext_t c = context(m_client);
    controlChannelInitiateGoodbye(&c, 0);
    Bytes fin = take(m_client);
    for (size_t i = 0; i < fin.size(); ++i) {
        Bytes bad = fin;
        bad[i] ^= 0x01;
        // The return value is left unchecked, because only the state and the silence of the server
        // matter here. The server keeps its state through every round, so each damaged copy meets
        // an established channel.
        deliver(m_server, bad);
        EXPECT_EQ(state(m_server), CC_ESTABLISHED) << "byte " << i;
    }
    EXPECT_TRUE(m_server.outbox.empty());
    EXPECT_TRUE(deliver(m_server, fin));
    EXPECT_EQ(state(m_server), CC_DISCONNECT_LAST_ACK) << "the intact FIN still works";
}

TEST_F(ControlChannelTest, LostHelloIsRetriedOnTheTimer)
{
    eventContext_t c = context(m_client);
    // The 3 allows three repeats after the first hello, so the one timer firing below stays well
    // inside the limit.
    controlChannelInitiateHandshake(&c, 3);
    take(m_client); // lost
    fire(m_client, CC_TIMER_HANDSHAKE);
    ASSERT_EQ(m_client.outbox.size(), 1u);
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    ASSERT_TRUE(deliver(m_client, take(m_server)));
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    EXPECT_EQ(state(m_client), CC_ESTABLISHED);
    EXPECT_EQ(state(m_server), CC_ESTABLISHED);
}

TEST_F(ControlChannelTest, DuplicateAndReorderedMessages)
{
    eventContext_t c = context(m_client);
    controlChannelInitiateHandshake(&c, 0);
    Bytes hello = take(m_client);
    ASSERT_TRUE(deliver(m_server, hello));
    ASSERT_TRUE(deliver(m_server, hello)) << "a repeated hello is consumed";
    EXPECT_EQ(state(m_server), CC_HANDSHAKE_WAIT_FOR_ACK);
    // The repeat is consumed but counted as an event the state does not accept, and no second
    // reply is sent for it. Only the timer repeats the reply.
    EXPECT_EQ(cc(m_server)->rejectedEvents, 1u);
    Bytes reply = take(m_server);
    EXPECT_TRUE(m_server.outbox.empty());
    // The server retransmits its reply before the first one arrives: both reach the client.
    fire(m_server, CC_TIMER_HANDSHAKE);
    Bytes again = take(m_server);
    // The retransmitted reply goes first, so the original arrives at a client that is already
    // established. It must be acknowledged again without a second notice.
    ASSERT_TRUE(deliver(m_client, again));
    ASSERT_TRUE(deliver(m_client, reply));
    EXPECT_EQ(state(m_client), CC_ESTABLISHED);
    ASSERT_EQ(m_client.outbox.size(), 2u) << "each reply is acknowledged";
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    EXPECT_EQ(state(m_server), CC_ESTABLISHED);
    EXPECT_TRUE(m_server.outbox.empty());
    EXPECT_EQ(m_client.notices.size(), 1u) << "established once";
}

TEST_F(ControlChannelTest, NoAnswerTimesOutAfterTheLastTransmission)
{
    eventContext_t c = context(m_client);
    controlChannelInitiateHandshake(&c, 2);
    // The limit of 2 counts repeats: one hello at the start and two from the timer make the three
    // datagrams expected below.
    for (int i = 0; i < 2; ++i) {
        fire(m_client, CC_TIMER_HANDSHAKE);
        EXPECT_EQ(state(m_client), CC_HANDSHAKE_WAIT_FOR_REPLY);
    }
    EXPECT_EQ(m_client.outbox.size(), 3u);
    // With the repeats used up, this firing sends nothing and ends the attempt, which the
    // unchanged outbox size shows.
    fire(m_client, CC_TIMER_HANDSHAKE);
    EXPECT_EQ(state(m_client), CC_UNESTABLISHED);
    EXPECT_TRUE(cc(m_client)->flags & CC_FLAG_TIMED_OUT);
    EXPECT_EQ(m_client.outbox.size(), 3u);
    ASSERT_EQ(m_client.notices.size(), 1u);
    EXPECT_EQ(m_client.notices[0], (Notice{FLOW_NOTIFY_CONNECT_FAILED, 2}));
}

TEST_F(ControlChannelTest, TheDefaultLimitIsTenHellos)
{
    eventContext_t c = context(m_client);
    controlChannelInitiateHandshake(&c, 0);
    // The bound of 20 ends the loop if the channel never gives up, so a failure shows as a wrong
    // count and not as an endless test.
    while (state(m_client) == CC_HANDSHAKE_WAIT_FOR_REPLY && m_client.outbox.size() < 20) {
        fire(m_client, CC_TIMER_HANDSHAKE);
    }
    EXPECT_EQ(m_client.outbox.size(), 10u);
    EXPECT_EQ(state(m_client), CC_UNESTABLISHED);
}

TEST_F(ControlChannelTest, DataBeforeTheAcknowledgementEstablishesTheServer)
{
    eventContext_t c = context(m_client);
    controlChannelInitiateHandshake(&c, 0);
    // The client is still waiting for the reply. The refused data is counted as a rejected event
    // and leaves the outbox holding only the hello.
    EXPECT_FALSE(sendData(m_client, Bytes{9})) << "no data before the reply";
    EXPECT_EQ(cc(m_client)->rejectedEvents, 1u);
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    ASSERT_TRUE(deliver(m_client, take(m_server)));
    take(m_client); // the acknowledgement is lost
    ASSERT_TRUE(sendData(m_client, Bytes{1, 2, 3}));
    // False is the wanted result: the channel takes the data as proof that the client has its
    // reply, becomes established, and lets the unit through to the application.
    EXPECT_FALSE(deliver(m_server, take(m_client)));
    EXPECT_EQ(state(m_server), CC_ESTABLISHED);
    ASSERT_EQ(m_server.delivered.size(), 1u);
    EXPECT_EQ(m_server.delivered[0], (Bytes{1, 2, 3})) << "the trailer is gone, the data stays";
}

TEST_F(ControlChannelTest, ReportsFlowEverySecondAndSilenceTerminates)
{
    establish();
    fire(m_client, CC_TIMER_REPORT);
    ASSERT_EQ(m_client.outbox.size(), 1u);
    EXPECT_TRUE(deliver(m_server, take(m_client)));
    // The report that arrived counts as a sign of life, so the server's silence count stays at
    // zero.
    EXPECT_EQ(cc(m_server)->receiveTimeouts, 0u);
    // The client has heard nothing since it was established: its eleventh tick ends it.
    for (int tick = 2; tick <= 10; ++tick) {
        fire(m_client, CC_TIMER_REPORT);
        EXPECT_EQ(state(m_client), CC_ESTABLISHED) << tick;
    }
    // This is the eleventh firing: one before the loop and nine inside it came first. The first
    // report was taken out of the outbox, so the reports of ticks 2 to 11 make the ten expected
    // below.
    fire(m_client, CC_TIMER_REPORT);
    EXPECT_EQ(state(m_client), CC_TERMINATED);
    EXPECT_EQ(m_client.outbox.size(), 10u) << "the eleventh silent tick still sends its report";
    EXPECT_EQ(m_client.notices, (std::vector<Notice>{{FLOW_NOTIFY_DISCONNECT_REQUEST, FLOW_END_TIMED_OUT},
                                                     {FLOW_NOTIFY_TERMINATED, FLOW_END_TIMED_OUT}}));
}

TEST_F(ControlChannelTest, OrderlyDisconnectEndsBothEnds)
{
    establish();
    eventContext_t c = context(m_client);
    // No features are registered in this fixture, so nothing can hold the disconnect back.
    ASSERT_EQ(controlChannelIsDisconnectReady(&c), 1);
    controlChannelPostPrepareToDisconnect(&c);
    controlChannelInitiateGoodbye(&c, 0);
    EXPECT_EQ(state(m_client), CC_DISCONNECT_FIN_WAIT_1);
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    // The server has nothing left to send, so it answers FIN-ACK at once.
    EXPECT_EQ(state(m_server), CC_DISCONNECT_LAST_ACK);
    ASSERT_TRUE(deliver(m_client, take(m_server)));
    EXPECT_EQ(state(m_client), CC_TERMINATED);
    // The client's last acknowledgement is what lets the server leave its final wait. The client
    // itself has already terminated after sending it.
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    EXPECT_EQ(state(m_server), CC_TERMINATED);
    EXPECT_EQ(m_client.notices.back(), (Notice{FLOW_NOTIFY_TERMINATED, 0}));
    EXPECT_EQ(m_server.notices.back(), (Notice{FLOW_NOTIFY_TERMINATED, 0}));
}

TEST_F(ControlChannelTest, AnUnansweredFinIsResentThenGivenUp)
{
    establish();
    eventContext_t c = context(m_client);
    controlChannelInitiateGoodbye(&c, 0);
    // The first firing sends the FIN a second time. The next one sends nothing more and terminates
    // the flow with reason 2, the same value a failed connect reports after its last hello.
    fire(m_client, CC_TIMER_DISCONNECT);
    EXPECT_EQ(m_client.outbox.size(), 2u);
    fire(m_client, CC_TIMER_DISCONNECT);
    EXPECT_EQ(state(m_client), CC_TERMINATED);
    EXPECT_EQ(m_client.outbox.size(), 2u);
    EXPECT_EQ(m_client.notices.back(), (Notice{FLOW_NOTIFY_TERMINATED, 2}));
}

TEST_F(ControlChannelTest, SimultaneousFinsMeetInTheThirdWait)
{
    establish();
    eventContext_t a = context(m_client);
    eventContext_t b = context(m_server);
    controlChannelInitiateGoodbye(&a, 0);
    controlChannelInitiateGoodbye(&b, 0);
    // Each FIN crosses the other on the way, so both ends receive one while waiting for an answer
    // to their own. Each acknowledges it and moves to the third wait, which the peer's
    // acknowledgement then ends.
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    ASSERT_TRUE(deliver(m_client, take(m_server)));
    EXPECT_EQ(state(m_client), CC_DISCONNECT_FIN_WAIT_3);
    EXPECT_EQ(state(m_server), CC_DISCONNECT_FIN_WAIT_3);
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    ASSERT_TRUE(deliver(m_client, take(m_server)));
    EXPECT_EQ(state(m_client), CC_TERMINATED);
    EXPECT_EQ(state(m_server), CC_TERMINATED);
}

TEST_F(ControlChannelTest, DeletingAnEstablishedFlowResetsThePeer)
{
    establish();
    m_flows->deleteFlow(static_cast<int32_t>(m_client.flow->number), flowContextRelease);
    // The flow is gone, and TearDown would delete it a second time if the pointer stayed.
    m_client.flow = nullptr;
    ASSERT_EQ(m_client.outbox.size(), 1u);
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    EXPECT_EQ(state(m_server), CC_TERMINATED);
    EXPECT_TRUE(cc(m_server)->flags & CC_FLAG_RESET_RECEIVED);
    EXPECT_EQ(m_server.notices, (std::vector<Notice>{{FLOW_NOTIFY_DISCONNECT_REQUEST, FLOW_END_RESET},
                                                     {FLOW_NOTIFY_TERMINATED, FLOW_END_RESET}}));
}

TEST_F(ControlChannelTest, DataForAConnectionThisEndNoLongerHasIsAnsweredWithAReset)
{
    EXPECT_TRUE(deliver(m_server, Bytes(30, 0x11))) << "a datagram that is no message is dropped";
    EXPECT_TRUE(m_server.outbox.empty());
    establish();
    // The server's channel starts over while the client keeps sending on the old connection.
    uint32_t secret = m_server.flow->wire->cc.ownSecret;
    controlChannelDelete(m_server.flow);
    // Drops anything the deletion sent, so that the single datagram counted below is the answer to
    // the data.
    m_server.outbox.clear();
    ASSERT_EQ(controlChannelKeepReady(m_server.flow), 1);
    // The new channel has a secret of its own, under which the client's data would be dropped as
    // wrongly signed. With the old value back, the data passes that check and the server gets as
    // far as finding no connection for it.
    m_server.flow->wire->cc.ownSecret = secret;
    ASSERT_TRUE(sendData(m_client, Bytes{5}));
    EXPECT_TRUE(deliver(m_server, take(m_client)));
    EXPECT_EQ(state(m_server), CC_UNESTABLISHED);
    EXPECT_TRUE(m_server.delivered.empty());
    ASSERT_EQ(m_server.outbox.size(), 1u);
    // The new channel knows no peer secret, so the client cannot verify the reset: it is dropped
    // like any message with a wrong secret, and the client ends on its receive time-out.
    uint64_t dropped = cc(m_client)->droppedMessages;
    ASSERT_TRUE(deliver(m_client, take(m_server)));
    EXPECT_EQ(cc(m_client)->droppedMessages, dropped + 1);
    EXPECT_EQ(state(m_client), CC_ESTABLISHED);
}

// ---- with features ----

// A feature that holds egress data back at disconnect until told it has drained.
struct Holder {
    int held = 0;         // units still to send
    uint8_t progress = 0; // what it reports while waiting
    int waits = 0;
};
// Global because the callbacks are plain functions without access to the fixture. Both ends share
// it, so holding data back applies to the client and the server alike.
Holder g_holder;

// Returns 1 when the disconnect may go on and 0 when it may not yet. A null input only asks and
// must not start a wait. A status of 1 says the channel has stopped waiting, so the feature lets
// go even though units are still held.
int holderDisconnect(eventContext_t* c, void* input, void*)
{
    if (g_holder.held == 0) {
        return 1;
    }
    auto* status = static_cast<uint8_t*>(input);
    if (status == nullptr) {
        return 0; // only asked
    }
    if (*status == 1) {
        return 1; // given up on
    }
    g_holder.waits++;
    // The progress value is handed over with the wait. The channel compares it one cleanup period
    // later: a changed value earns another period, an equal one ends the wait.
    return featureWaitForDisconnectCleanup(c, status, g_holder.progress);
}

// Uses the context's current pointer as the result instead of allocating anything, so there is
// nothing to release and the classes set no further callbacks for it.
void* constructAny(eventContext_t* c)
{
    return c->current;
}

class FeatureControlChannelTest : public ControlChannelTest {
protected:
    // Called from the base SetUp, so the holder and the classes start clean for each test. The
    // registration receives the address of each class, which is why they are members of the
    // fixture and not locals.
    void registerFeatures() override
    {
        g_holder = Holder();
        // Numbers, names, weights, public ids and flags of the library's endpoint, FEC and monitor.
        const struct {
            uint64_t number;
            const char* name;
            uint64_t weight;
            uint32_t id;
            uint64_t flags;
        } rows[] = {{FEATURE_VESSAEP, "vessaep", 5, FEATURE_ID_VESSAEP, 58},
                    {FEATURE_BLOCKFEC, "blockfec", 6, FEATURE_ID_BLOCKFEC, 42},
                    {FEATURE_NETMON, "netmon", 99, FEATURE_ID_NETMON, 6}};
        for (size_t i = 0; i < 3; ++i) {
            m_classes[i] = featureClass_t{};
            m_classes[i].publicId = rows[i].id;
            m_classes[i].flags = rows[i].flags;
            m_classes[i].construct = constructAny;
            // Only the endpoint can hold a disconnect back; the other two features have no
            // disconnect callback.
            if (rows[i].number == FEATURE_VESSAEP) {
                m_classes[i].disconnect = holderDisconnect;
            }
            ASSERT_EQ(registerPipelineFeature(rows[i].number, rows[i].name, rows[i].weight, &m_classes[i]), 0);
        }
    }

    // Replaces the pipeline that SetUp gave the flow. It has to run before the handshake, because
    // that is where the two ends compare their features.
    static void configure(End& e, uint64_t required, uint64_t optional)
    {
        pipelineUninitializePipeline(e.flow);
        ASSERT_EQ(pipelineInitializePipeline(e.flow, required, 0, optional), 0);
    }

    featureClass_t m_classes[3]{};
};

constexpr uint64_t kEndpoint = FEATURE_BIT(FEATURE_VESSAEP);
constexpr uint64_t kFec = FEATURE_BIT(FEATURE_BLOCKFEC);
constexpr uint64_t kMonitor = FEATURE_BIT(FEATURE_NETMON);

TEST_F(FeatureControlChannelTest, BothEndsAgreeOnTheFeaturesTheyShare)
{
    configure(m_client, kEndpoint | kMonitor, 0);
    configure(m_server, kEndpoint | kMonitor, kFec);
    eventContext_t c = context(m_client);
    controlChannelInitiateHandshake(&c, 0);
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    // The client does not offer block FEC: the server drops its optional instance.
    EXPECT_EQ(getPipelineFeature(m_server.flow, FEATURE_ID_BLOCKFEC), nullptr);
    // Dropping the instance must also clear its bit, or the pipeline would still list a feature it
    // no longer has.
    EXPECT_EQ(m_server.flow->pipeline->optional, 0u);
    ASSERT_TRUE(deliver(m_client, take(m_server)));
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    EXPECT_EQ(state(m_client), CC_ESTABLISHED);
    EXPECT_EQ(state(m_server), CC_ESTABLISHED);
    featureInstance_t* endpoint = getPipelineFeature(m_client.flow, FEATURE_ID_VESSAEP);
    ASSERT_NE(endpoint, nullptr);
    EXPECT_EQ(endpoint->negotiatedVersion, 0) << "versions 0-0 on both ends give 0";
    EXPECT_EQ(endpoint->handshakeResult & 1, 1) << "the peer requires it";
}

TEST_F(FeatureControlChannelTest, AMissingRequiredFeatureMakesThePeerIncompatible)
{
    configure(m_client, kEndpoint | kMonitor, 0);
    configure(m_server, kMonitor, 0);
    // The mismatch message is looked for in the log below, so its category is opened before the
    // handshake.
    openCategory(HANDSHAKE_CATEGORY);
    eventContext_t c = context(m_client);
    controlChannelInitiateHandshake(&c, 0);
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    EXPECT_EQ(state(m_server), CC_UNESTABLISHED);
    EXPECT_TRUE(m_log.contains("remote/local req'd feature mismatch"));
    ASSERT_FALSE(m_server.notices.empty());
    // Reason 3 tells an incompatible peer apart from a connect that ran out of repeats, which
    // reports 2.
    EXPECT_EQ(m_server.notices[0], (Notice{FLOW_NOTIFY_CONNECT_FAILED, 3}));
    // Its reply still tells the client, whose own negotiation fails the same way.
    ASSERT_TRUE(deliver(m_client, take(m_server)));
    EXPECT_EQ(state(m_client), CC_UNESTABLISHED);
    EXPECT_EQ(m_client.notices.back(), (Notice{FLOW_NOTIFY_CONNECT_FAILED, 3}));
    EXPECT_TRUE(m_client.outbox.empty()) << "no acknowledgement to an incompatible peer";
}

TEST_F(FeatureControlChannelTest, APeerFinWhileDataIsHeldIsAcknowledgedAndOurFinFollowsTheDrain)
{
    establish();
    g_holder.held = 3;
    eventContext_t c = context(m_client);
    // The FIN leaves at once although the shared holder still holds units: this call does not wait
    // for the client's own features. The server does ask its features when the FIN arrives, which
    // puts it into the core wait.
    controlChannelInitiateGoodbye(&c, 0);
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    EXPECT_EQ(state(m_server), CC_DISCONNECT_CORE_WAIT);
    ASSERT_EQ(m_server.outbox.size(), 1u) << "an ACK now, the FIN later";
    ASSERT_TRUE(deliver(m_client, take(m_server)));
    EXPECT_EQ(state(m_client), CC_DISCONNECT_FIN_WAIT_2);
    // The endpoint drains and says so.
    g_holder.held = 0;
    eventContext_t s = context(m_server);
    // The continuation is made in the name of a feature instance, so the context has to point at
    // the server's endpoint first.
    s.current = getPipelineFeature(m_server.flow, FEATURE_ID_VESSAEP);
    featureContinueDisconnectCleanup(&s);
    EXPECT_EQ(state(m_server), CC_DISCONNECT_LAST_ACK);
    ASSERT_TRUE(deliver(m_client, take(m_server)));
    EXPECT_EQ(state(m_client), CC_TERMINATED);
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    EXPECT_EQ(state(m_server), CC_TERMINATED);
    // The feature drained by itself and was not given up on, so the disconnect must not be marked
    // unclean.
    EXPECT_FALSE(cc(m_server)->flags & CC_FLAG_UNCLEAN);
}

TEST_F(FeatureControlChannelTest, APeerThatNeverSendsItsFinIsGivenUpOnAfterTheIngressChecks)
{
    establish();
    g_holder.held = 3; // the server's endpoint never drains
    eventContext_t c = context(m_client);
    controlChannelInitiateGoodbye(&c, 0);
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    ASSERT_TRUE(deliver(m_client, take(m_server)));
    ASSERT_EQ(state(m_client), CC_DISCONNECT_FIN_WAIT_2);
    // No feature here answers ingress-data checks, so each tick counts one idle check.
    fire(m_client, CC_TIMER_DISCONNECT);
    EXPECT_EQ(state(m_client), CC_DISCONNECT_FIN_WAIT_2);
    // The second idle check reaches the limit. The client ends with the timed-out flag, although
    // its own FIN was acknowledged.
    fire(m_client, CC_TIMER_DISCONNECT);
    EXPECT_EQ(state(m_client), CC_TERMINATED);
    EXPECT_TRUE(cc(m_client)->flags & CC_FLAG_TIMED_OUT);
    EXPECT_EQ(m_client.notices.back(), (Notice{FLOW_NOTIFY_TERMINATED, 2}));
}

TEST_F(FeatureControlChannelTest, AFeatureWithoutProgressIsGivenUpOnAfterOneCleanupPeriod)
{
    establish();
    g_holder.held = 1;
    eventContext_t c = context(m_client);
    // Only asks, with a null status, so no wait begins. The call below starts the first cleanup
    // period, with a progress value of 0.
    ASSERT_EQ(controlChannelIsDisconnectReady(&c), 0);
    EXPECT_EQ(controlChannelPrepareToDisconnect(&c, 0), 0);
    EXPECT_EQ(state(m_client), CC_ESTABLISHED);
    EXPECT_TRUE(m_client.outbox.empty());
    // The first period began with progress 0, so the 1 seen at the next firing counts as movement.
    // The firing after that sees 1 again and gives the feature up.
    g_holder.progress = 1;
    fire(m_client, CC_TIMER_CLEANUP);
    EXPECT_EQ(state(m_client), CC_ESTABLISHED) << "it made progress: another period";
    EXPECT_FALSE(cc(m_client)->flags & CC_FLAG_UNCLEAN);
    fire(m_client, CC_TIMER_CLEANUP); // the same progress value as a period ago
    EXPECT_TRUE(cc(m_client)->flags & CC_FLAG_UNCLEAN);
    // The disconnect goes on without it, as a reset: what the feature gave up never reaches the
    // peer, whose reader must not take the stream for whole.
    EXPECT_EQ(state(m_client), CC_TERMINATED) << "the disconnect goes on without it";
    EXPECT_TRUE(cc(m_client)->flags & CC_FLAG_RESET_SENT);
    // The reset is the only datagram: no FIN has been sent before it.
    ASSERT_EQ(m_client.outbox.size(), 1u);
    EXPECT_EQ(m_client.notices.front(), (Notice{FLOW_NOTIFY_DISCONNECT_REQUEST, FLOW_END_ORDERLY}));
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    EXPECT_EQ(state(m_server), CC_TERMINATED);
    EXPECT_EQ(m_server.notices, (std::vector<Notice>{{FLOW_NOTIFY_DISCONNECT_REQUEST, FLOW_END_RESET},
                                                     {FLOW_NOTIFY_TERMINATED, FLOW_END_RESET}}));
}

} // namespace
