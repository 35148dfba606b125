// Two in-process ends run the handshake over a harness that carries their datagrams as bytes and
// lets a test lose, repeat, reorder or tamper with them; the handshake timer is fired by hand.
#include "transport/src/ipq/controlChannel.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/npu/bufferNpu.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct End {
    vessaFlow_t flow{};
    controlChannel_t channel{};
    std::deque<Bytes> outbox;
};

void collect(void* owner, apu_t* unit)
{
    uint64_t length = 0;
    uint8_t* p = apuGetPayload(unit, 6, nullptr, &length);
    static_cast<End*>(owner)->outbox.emplace_back(p, p + length);
    apuFree(unit);
}

// Secrets are drawn from the core's random source; a fixed sequence keeps every run the same.
uint32_t g_nextRandom;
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
        boostrapped_osif.core_rand = fixedRandom;
        apuSetAttributeCatalogue(ipqSchemaCatalogue(), IPQ_SCHEMA_CATALOGUE_SIZE);
        ASSERT_EQ(init_module_apu(&m_module), 0);
        for (End* e : {&m_client, &m_server}) {
            ASSERT_TRUE(ipqFlowSelectProviders(&e->flow));
            ASSERT_TRUE(controlChannelInit(&e->channel, &e->flow, collect, e));
        }
    }

    void TearDown() override
    {
        boostrapped_osif.core_rand = m_rand;
        uninit_module_apu(&m_module);
        apuSetAttributeCatalogue(nullptr, 0);
        TransportTest::TearDown();
    }

    // Hands one datagram to an end; true when its channel consumed it.
    static bool deliver(End& to, const Bytes& bytes)
    {
        npuDataDescriptor_t d{bytes.size(), 0, bytes.data()};
        apu_t* unit = apuFromNative(&d);
        EXPECT_NE(unit, nullptr);
        if (controlChannelConsumeApu(&to.channel, unit)) {
            return true;
        }
        apuFree(unit);
        return false;
    }

    static Bytes take(End& from)
    {
        EXPECT_FALSE(from.outbox.empty());
        Bytes b = from.outbox.front();
        from.outbox.pop_front();
        return b;
    }

    module_api_t m_module{"module_apu"};
    uint32_t (*m_rand)(void) = nullptr;
    End m_client;
    End m_server;
};

TEST_F(ControlChannelTest, HandshakeEstablishesBothEndsWithEachOthersSecrets)
{
    ASSERT_TRUE(controlChannelInitiateHandshake(&m_client.channel, 0));
    EXPECT_EQ(m_client.channel.state, CC_HANDSHAKE_WAIT_FOR_REPLY);
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    EXPECT_EQ(m_server.channel.state, CC_HANDSHAKE_WAIT_FOR_ACK);
    ASSERT_TRUE(deliver(m_client, take(m_server)));
    EXPECT_EQ(m_client.channel.state, CC_ESTABLISHED);
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    EXPECT_EQ(m_server.channel.state, CC_ESTABLISHED);
    EXPECT_EQ(m_client.flow.cc.peerSecret, m_server.flow.cc.ownSecret);
    EXPECT_EQ(m_server.flow.cc.peerSecret, m_client.flow.cc.ownSecret);
    ASSERT_NE(m_client.flow.cc.schema, nullptr);
    EXPECT_EQ(m_client.flow.cc.schema->number, 11u);
    EXPECT_EQ(m_client.channel.droppedMessages + m_server.channel.droppedMessages, 0u);
    EXPECT_TRUE(m_client.outbox.empty());
    EXPECT_TRUE(m_server.outbox.empty());
}

TEST_F(ControlChannelTest, ReplyWithAWrongSecretIsDroppedAndCounted)
{
    ASSERT_TRUE(controlChannelInitiateHandshake(&m_client.channel, 1));
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    // The keyed byte of the check value is that of another secret: the bytes are intact, the key is not.
    Bytes reply = take(m_server);
    reply[23] ^= 0x5A;
    ASSERT_TRUE(deliver(m_client, reply));
    EXPECT_EQ(m_client.channel.droppedMessages, 1u);
    EXPECT_EQ(m_client.channel.state, CC_HANDSHAKE_WAIT_FOR_REPLY) << "a mismatch is never acted on";
    EXPECT_TRUE(m_client.outbox.empty()) << "no acknowledgement for it";
    EXPECT_TRUE(m_log.contains("signed with another secret"));
}

TEST_F(ControlChannelTest, LostHelloIsRetriedOnTheTimer)
{
    ASSERT_TRUE(controlChannelInitiateHandshake(&m_client.channel, 3));
    take(m_client); // lost
    controlChannelHandshakeTimeout(&m_client.channel);
    ASSERT_EQ(m_client.outbox.size(), 1u);
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    ASSERT_TRUE(deliver(m_client, take(m_server)));
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    EXPECT_EQ(m_client.channel.state, CC_ESTABLISHED);
    EXPECT_EQ(m_server.channel.state, CC_ESTABLISHED);
}

TEST_F(ControlChannelTest, DuplicateAndReorderedMessages)
{
    ASSERT_TRUE(controlChannelInitiateHandshake(&m_client.channel, 0));
    Bytes hello = take(m_client);
    ASSERT_TRUE(deliver(m_server, hello));
    ASSERT_TRUE(deliver(m_server, hello)) << "a repeated hello is consumed";
    EXPECT_EQ(m_server.channel.state, CC_HANDSHAKE_WAIT_FOR_ACK);
    EXPECT_EQ(m_server.channel.rejectedMessages, 1u);
    Bytes reply = take(m_server);
    EXPECT_TRUE(m_server.outbox.empty());
    // The server retransmits its reply before the first one arrives: both reach the client.
    controlChannelHandshakeTimeout(&m_server.channel);
    Bytes again = take(m_server);
    ASSERT_TRUE(deliver(m_client, again));
    ASSERT_TRUE(deliver(m_client, reply));
    EXPECT_EQ(m_client.channel.state, CC_ESTABLISHED);
    ASSERT_EQ(m_client.outbox.size(), 2u) << "each reply is acknowledged";
    Bytes ack = take(m_client);
    ASSERT_TRUE(deliver(m_server, ack));
    ASSERT_TRUE(deliver(m_server, take(m_client)));
    EXPECT_EQ(m_server.channel.state, CC_ESTABLISHED);
    EXPECT_TRUE(m_server.outbox.empty());
}

TEST_F(ControlChannelTest, NoAnswerTimesOutAfterTheLastTransmission)
{
    ASSERT_TRUE(controlChannelInitiateHandshake(&m_client.channel, 2));
    for (int i = 0; i < 2; ++i) {
        controlChannelHandshakeTimeout(&m_client.channel);
        EXPECT_EQ(m_client.channel.state, CC_HANDSHAKE_WAIT_FOR_REPLY);
    }
    EXPECT_EQ(m_client.outbox.size(), 3u);
    controlChannelHandshakeTimeout(&m_client.channel);
    EXPECT_EQ(m_client.channel.state, CC_UNESTABLISHED);
    EXPECT_TRUE(m_client.channel.flags & CC_FLAG_TIMED_OUT);
    EXPECT_EQ(m_client.outbox.size(), 3u);
}

TEST_F(ControlChannelTest, NonHandshakeDatagramsPassThrough)
{
    EXPECT_FALSE(deliver(m_server, Bytes(30, 0x11)));
    EXPECT_FALSE(deliver(m_server, Bytes()));
    EXPECT_EQ(m_server.channel.state, CC_UNESTABLISHED);
}

} // namespace
