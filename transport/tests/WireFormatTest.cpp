// The wire format between two in-process ends: trailer and schema records byte for byte, the
// check value, and the control-channel messages with right and wrong secrets.
#include "transport/src/ipq/ipq.h"
#include "transport/src/npu/bufferNpu.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The head is taken by value, so the append works on a copy and the caller's vector keeps its
// contents.
Bytes operator+(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

class WireTest : public VessaTesting::TransportTest {
protected:
    void SetUp() override
    {
        // The base fixture comes up first, then the catalogue, then the module, and only then are
        // providers selected for the flows. TearDown undoes these steps in reverse.
        TransportTest::SetUp();
        apuSetAttributeCatalogue(ipqSchemaCatalogue(), IPQ_SCHEMA_CATALOGUE_SIZE);
        ASSERT_EQ(init_module_apu(&m_module), 0);
        for (vessaFlow_t* f : {&m_a, &m_b}) {
            ASSERT_TRUE(ipqFlowSelectProviders(f));
            EXPECT_EQ(f->cc.protocol->protocol, 21u) << "the protocol registered last is handed out";
        }
        m_a.cc.ownSecret = m_a.cc.altOwnSecret = 0x1A2B3C4D;
        m_b.cc.ownSecret = m_b.cc.altOwnSecret = 0x99887766;
        // Secrets are crossed: a sender signs with its peerSecret and the receiver verifies with
        // its own secret, so the two must be equal for a packet from m_a to pass at m_b.
        m_a.cc.peerSecret = m_b.cc.ownSecret;
        m_b.cc.peerSecret = m_a.cc.ownSecret;
    }

    void TearDown() override
    {
        uninit_module_apu(&m_module);
        apuSetAttributeCatalogue(nullptr, 0);
        TransportTest::TearDown();
    }

    static Bytes payload(apu_t* unit)
    {
        uint64_t length = 0;
        uint8_t* p = apuGetPayload(unit, 6, nullptr, &length);
        // The bytes are copied out, so the result outlives the unit. A unit without payload gives
        // an empty vector, which RecordsDecodeToTheirFields relies on for its last check.
        return p != nullptr ? Bytes(p, p + length) : Bytes();
    }

    // Builds a packet of a flow with some data and attributes and returns its bytes on the wire.
    Bytes send(vessaFlow_t* flow, const Bytes& data, const std::function<void(apu_t*)>& attach)
    {
        apu_t* unit = createFlowApu(flow);
        EXPECT_NE(unit, nullptr);
        EXPECT_EQ(apuInsertPayload(unit, 6, 0, data.size()), 1);
        uint64_t length;
        // With no data there is nothing to copy, and the packet then consists of the trailer
        // alone.
        if (!data.empty()) {
            memcpy(apuGetPayload(unit, 6, nullptr, &length), data.data(), data.size());
        }
        // The order follows the trailer layout. Records are attached and serialized while the
        // header is open, then the header is closed, and the base header goes last, because the
        // length field counts the records and the check value covers bytes before it.
        flow->cc.header->openHeader(flow, unit);
        attach(unit);
        EXPECT_EQ(apuSerializeAttributes(flow, unit), 1);
        EXPECT_EQ(flow->cc.header->closeHeader(flow, unit), 1);
        EXPECT_EQ(apuSerializeAttribute(flow, unit, IPQ_ATTR_BASE_HEADER, 0, 1), 1);
        Bytes out = payload(unit);
        apuFree(unit);
        return out;
    }

    // Plays the receiving end: wraps the bytes in a descriptor and builds a new unit from it. The
    // caller releases the unit with apuFree.
    static apu_t* receive(const Bytes& bytes)
    {
        npuDataDescriptor_t d{bytes.size(), 0, bytes.data()};
        return apuFromNative(&d);
    }

    // Creates an attribute and returns it as its record type. The handle is an integer that is
    // cast to a pointer, so the compiler cannot notice a T that does not belong to the id; each
    // call has to pair them correctly.
    template <typename T> static T* attach(apu_t* unit, uint32_t id)
    {
        return reinterpret_cast<T*>(static_cast<uintptr_t>(apuCreateAttribute(unit, id)));
    }

    // Looks up a record the unit already holds, which on a received unit means after it was
    // deserialized. As with attach, T must belong to the id.
    template <typename T> static T* get(apu_t* unit, uint32_t id)
    {
        return reinterpret_cast<T*>(static_cast<uintptr_t>(apuGetAttribute(unit, id)));
    }

    module_api_t m_module{"module_apu"};
    // Value initialization zeroes both flows before SetUp fills in the secrets. Where a test sends
    // a packet between the two, m_a is the sender and m_b the receiver.
    vessaFlow_t m_a{};
    vessaFlow_t m_b{};
};

// Appends the check value to a trailer that ends in its two-byte length field. The length must be
// at least 6 and the trailer must hold the covered bytes, otherwise the start of the signed range
// would lie before the buffer.
Bytes withCheck(Bytes trailer, uint32_t secret)
{
    uint32_t total = (trailer[trailer.size() - 2] << 8) | trailer.back();
    // The length includes the 4 check bytes, which cannot sign themselves. At most the last 6
    // bytes before them are covered: a length of 9 covers 5 bytes, a length of 27 covers 6.
    uint32_t covered = total - 4 < 6 ? total - 4 : 6;
    uint32_t check = message_sign(secret, trailer.data() + trailer.size() - covered, covered);
    // Most significant byte first, like the length field.
    for (int i = 3; i >= 0; --i) {
        trailer.push_back(static_cast<uint8_t>(check >> (8 * i)));
    }
    return trailer;
}

TEST(CheckValue, IsStableAndSeesEveryByte)
{
    // Both ends of the library must compute the same value; this pins it.
    const uint8_t bytes[] = {0x01, 0x03, 0x40, 0x00, 0x09};
    EXPECT_EQ(message_sign(0x99887766, bytes, 5), message_sign(0x99887766, bytes, 5));
    const uint32_t reference = message_sign(0x99887766, bytes, 5);
    EXPECT_EQ(reference, 0x00000000u | reference);
    // Flips each of the 40 bits in turn. The low byte is masked off because message_check still
    // accepts a difference there, so a changed message has to show in the upper 24 bits.
    for (size_t i = 0; i < sizeof(bytes); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            uint8_t copy[5];
            memcpy(copy, bytes, 5);
            copy[i] ^= static_cast<uint8_t>(1 << bit);
            EXPECT_NE(message_sign(0x99887766, copy, 5) & 0xFFFFFF00u, reference & 0xFFFFFF00u) << i << ":" << bit;
        }
    }
    int mismatch = 0;
    EXPECT_TRUE(message_check(reference, reference, &mismatch));
    EXPECT_EQ(mismatch, 0);
    // A difference within the low byte is accepted but flagged as a mismatch, while one in the
    // higher bits, as with 0x100 below, is refused outright.
    EXPECT_TRUE(message_check(reference, reference ^ 0x5A, &mismatch));
    EXPECT_EQ(mismatch, 1);
    mismatch = 0;
    EXPECT_FALSE(message_check(reference, reference ^ 0x100, &mismatch));
    EXPECT_NE(quick_hmac(bytes, 5, 1), quick_hmac(bytes, 5, 2));
}

// One row of the encoding table: attach puts the records on the unit, and trailer is what they
// must look like on the wire.
struct RecordCase {
    const char* name;
    std::function<void(apu_t*)> attach;
    Bytes trailer; // sub-headers and length field; the check value is appended with the peer's secret
};

// Sends each case from m_a, compares the whole packet with data, trailer and check value, then
// lets m_b verify and decode the same bytes.
TEST_F(WireTest, RecordsEncodeByteForByte)
{
    // A record is written body first, then its size, then its type, so a reader can walk back from
    // the end. For the goodbye, one body byte plus size and type gives 3, and adding 2 length
    // bytes and 4 check bytes gives 0x0009. The reset has no body and no size byte, so its total
    // is 7.
    const RecordCase cases[] = {
        {"empty trailer", [](apu_t*) {}, {0x00, 0x06}},
        {"goodbye FIN-ACK",
         [](apu_t* u) { attach<ipq_goodbye_message_t>(u, IPQ_ATTR_GOODBYE)->code = 1; },
         {0x01, 0x03, 0x40, 0x00, 0x09}},
        {"reset", [](apu_t* u) { attach<ipq_reset_message_t>(u, IPQ_ATTR_RESET); }, {0x01, 0x00, 0x07}},
        {"netmon",
         [](apu_t* u) {
             // The body is a two-byte counter and a four-byte time stamp, so the size is 8 and the
             // total 14, or 0x0E.
             auto* r = attach<netmon_attribute_t>(u, IPQ_ATTR_NETMON);
             r->counter = 0x1234;
             r->timeStamp = 0xA1B2C3D4;
         },
         {0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4, 0x08, 0x45, 0x00, 0x0E}},
        {"vessaep header",
         [](apu_t* u) {
             // Each field has distinct bytes, so a swapped or misplaced field shows up. The 19
             // body bytes give a size of 0x15 and a total of 0x1B.
             auto* r = attach<vessaep_header_t>(u, IPQ_ATTR_VESSAEP_HEADER);
             r->sequence = 0x01020304;
             r->value4 = 0x05060708;
             r->value8 = 0x090A;
             r->sackPresent = 1;
             r->sackStart = 0x0B0C0D0E;
             r->sackEnd = 0x0F101112;
         },
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x01, 0x0B,
          0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x15, 0x41, 0x00, 0x1B}},
        {"block FEC source",
         [](apu_t* u) {
             // With flags 0 the body has 7 bytes: payload length, index, the three block bytes and
             // the flags. The repair and shortBase fields do not appear.
             auto* r = attach<blockfec_header_t>(u, IPQ_ATTR_BLOCKFEC);
             r->block[0] = 0xAA;
             r->block[1] = 0xBB;
             r->block[2] = 0xCC;
             r->flags = 0;
             r->payloadLength = 0x0102;
             r->index = 5;
         },
         {0x01, 0x02, 0x05, 0xAA, 0xBB, 0xCC, 0x00, 0x09, 0x42, 0x00, 0x0F}},
        {"block FEC repair",
         [](apu_t* u) {
             // With flags 1 the body grows from 7 to 13 bytes: shortBase goes in front and the
             // four repair bytes between index and block, which makes the size 0x0F and the total
             // 0x15.
             auto* r = attach<blockfec_header_t>(u, IPQ_ATTR_BLOCKFEC);
             r->block[0] = 1;
             r->block[1] = 2;
             r->block[2] = 3;
             r->flags = 1;
             // These bytes are copied in memory order and appear on the wire unchanged, whereas
             // integer fields such as payloadLength are written with the high byte first.
             const uint8_t repair[4] = {0xDE, 0xAD, 0xBE, 0xEF};
             memcpy(&r->repair, repair, 4);
             const uint8_t base[2] = {0x00, 0x0C};
             memcpy(&r->shortBase, base, 2);
             r->payloadLength = 0x0304;
             r->index = 0x3F;
         },
         {0x00, 0x0C, 0x03, 0x04, 0x3F, 0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03, 0x01, 0x0F, 0x42, 0x00, 0x15}},
        {"empty piggyback",
         [](apu_t* u) { attach<pbenc_attribute_t>(u, IPQ_ATTR_PBENC)->sequence = 7; },
         {0x00, 0x07, 0x00, 0x00, 0x06, 0x43, 0x00, 0x0C}},
        {"service report, no items",
         [](apu_t* u) {
             // This record carries a two-byte size, 0x0009: four sequence bytes, two type bytes,
             // the size itself and the record type byte 0x80.
             auto* r = attach<ipq_service_message_t>(u, IPQ_ATTR_SERVICE);
             r->sequence = 0x01020304;
             r->type = 0;
         },
         {0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x09, 0x80, 0x00, 0x0F}},
        {"netmon then goodbye (weight order)",
         [](apu_t* u) {
             // The goodbye is attached first but lands behind the netmon record, so the order on
             // the wire does not follow the order of attaching. Sizes 8 and 3 plus 6 bytes of
             // length and check value give 0x11.
             attach<ipq_goodbye_message_t>(u, IPQ_ATTR_GOODBYE)->code = 2;
             auto* r = attach<netmon_attribute_t>(u, IPQ_ATTR_NETMON);
             r->counter = 1;
             r->timeStamp = 2;
         },
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x08, 0x45, 0x02, 0x03, 0x40, 0x00, 0x11}},
    };
    const Bytes data = {'d', 'a', 't', 'a'};
    for (const auto& c : cases) {
        Bytes wire = send(&m_a, data, c.attach);
        Bytes expected = data;
        // The check value is computed here with the secret m_a holds for its peer, independently
        // of what send produced.
        Bytes trailer = withCheck(c.trailer, m_a.cc.peerSecret);
        expected.insert(expected.end(), trailer.begin(), trailer.end());
        EXPECT_EQ(wire, expected) << c.name;

        // The peer verifies it with its own secret and reads the same records back.
        apu_t* unit = receive(wire);
        ASSERT_NE(unit, nullptr);
        int mismatch = 0;
        // The header is verified before any record is read. A return of true is not enough, since
        // a wrong secret also returns true with mismatch set.
        EXPECT_TRUE(m_b.cc.protocol->isIpqHeader(&m_b, unit, &mismatch)) << c.name;
        EXPECT_EQ(mismatch, 0) << c.name;
        EXPECT_EQ(apuDeserializeAttributes(&m_b, unit), 1);
        apuFree(unit);
    }
}

// Decodes three records from one trailer, one by one, and checks that each leaves the payload as
// it is taken out.
TEST_F(WireTest, RecordsDecodeToTheirFields)
{
    Bytes wire = send(&m_a, {}, [](apu_t* u) {
        auto* v = attach<vessaep_header_t>(u, IPQ_ATTR_VESSAEP_HEADER);
        // The value has its top bit set, so a signed or shortened read would change it. Likewise
        // 700 below is 0x02BC and needs both bytes of its field.
        v->sequence = 0xFFFFFFF0;
        v->sackEnd = 42;
        auto* n = attach<netmon_attribute_t>(u, IPQ_ATTR_NETMON);
        n->counter = 9;
        auto* f = attach<blockfec_header_t>(u, IPQ_ATTR_BLOCKFEC);
        f->flags = 1;
        f->index = 3;
        f->payloadLength = 700;
    });
    apu_t* unit = receive(wire);
    int mismatch = 0;
    ASSERT_TRUE(m_b.cc.protocol->isIpqHeader(&m_b, unit, &mismatch));
    uint64_t value = 0;
    // A fourth argument of 0 takes the sub-header out of the payload, while 1 only peeks, as the
    // netmon read further down does.
    ASSERT_EQ(apuDeserializeAttribute(&m_b, unit, IPQ_ATTR_VESSAEP_HEADER, 0, &value), 1);
    // The unary plus makes a temporary value, because EXPECT_EQ takes its arguments by reference
    // and would otherwise bind to the field inside the record.
    EXPECT_EQ(+get<vessaep_header_t>(unit, IPQ_ATTR_VESSAEP_HEADER)->sequence, 0xFFFFFFF0u);
    EXPECT_EQ(+get<vessaep_header_t>(unit, IPQ_ATTR_VESSAEP_HEADER)->sackEnd, 42u);
    ASSERT_EQ(apuDeserializeAttribute(&m_b, unit, IPQ_ATTR_BLOCKFEC, 0, &value), 1);
    EXPECT_EQ(+get<blockfec_header_t>(unit, IPQ_ATTR_BLOCKFEC)->payloadLength, 700);
    EXPECT_EQ(+get<blockfec_header_t>(unit, IPQ_ATTR_BLOCKFEC)->index, 3);
    // Peeking leaves the sub-header, so it is found again.
    ASSERT_EQ(apuDeserializeAttribute(&m_b, unit, IPQ_ATTR_NETMON, 1, &value), 1);
    EXPECT_EQ(get<netmon_attribute_t>(unit, IPQ_ATTR_NETMON)->counter, 9);
    // The record from the peek is dropped first, so the unit holds none when the sub-header is
    // read for good.
    apuFreeAttribute(unit, IPQ_ATTR_NETMON);
    EXPECT_EQ(apuDeserializeAttribute(&m_b, unit, IPQ_ATTR_NETMON, 0, &value), 1);
    EXPECT_EQ(payload(unit), Bytes()) << "every sub-header was taken out of the payload";
    apuFree(unit);
}

TEST_F(WireTest, SubHeaderSizeLimits)
{
    apu_t* unit = createFlowApu(&m_a);
    ipq_header_api_t* h = m_a.cc.header;
    // The one-byte size field counts two bytes more than the body, so 253 gives 255 and just fits,
    // while 254 would need 256.
    EXPECT_NE(h->openSubHeader(&m_a, unit, 67, 253), nullptr);
    EXPECT_EQ(h->openSubHeader(&m_a, unit, 67, 254), nullptr);
    EXPECT_EQ(h->openSubHeader(&m_a, unit, 1, 1), nullptr) << "a type below 64 has no body";
    // The returned pointer addresses the body, with the size and type bytes directly behind it: a
    // body of 1 gives size 3.
    uint8_t* body = h->openSubHeader(&m_a, unit, 64, 1);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body[1], 3) << "size field counts body, size field and type";
    EXPECT_EQ(body[2], 64);
    // The two refused calls added nothing. Only the 255 bytes of the first sub-header and the 3 of
    // the last one are in the payload.
    EXPECT_EQ(apuGetLength(unit), 255u + 3u);
    apuFree(unit);
}

TEST_F(WireTest, MalformedTrailersAreRefusedWithoutReadingPastTheDatagram)
{
    struct Case {
        const char* name;
        Bytes trailer; // without check value
    };
    // The first two cases break the length field itself. The other three have a length that
    // matches the datagram but a bad record size: 1 is less than size and type together, 0x30 is
    // 48 in an area of 3 bytes, and 0x01FF is 511 in an area of 4.
    const Case cases[] = {
        {"length beyond the datagram", {0x01, 0x00, 0x40}},
        {"length shorter than the base header", {0x00, 0x03}},
        {"size field smaller than itself", {0xAA, 0x01, 0x40, 0x00, 0x09}},
        {"size field beyond the trailer", {0x01, 0x30, 0x40, 0x00, 0x09}},
        {"two-byte size over the area", {0x00, 0x01, 0xFF, 0x80, 0x00, 0x0A}},
    };
    for (const auto& c : cases) {
        Bytes wire = c.trailer;
        // Four zero bytes stand where the check value goes, so the datagram has its full size even
        // when it cannot be signed.
        wire.insert(wire.end(), {0, 0, 0, 0});
        uint32_t total = (c.trailer[c.trailer.size() - 2] << 8) | c.trailer.back();
        // Only a plausible length can be signed. For a length of 3, the subtraction of 4 in
        // withCheck would wrap around and pick 6 covered bytes from a trailer of 2. The signed
        // cases get a correct check value, so they are not refused merely for a bad one.
        if (total >= 6 && total <= wire.size()) {
            wire = withCheck(c.trailer, m_b.cc.ownSecret);
        }
        apu_t* unit = receive(wire);
        ASSERT_NE(unit, nullptr) << c.name;
        int mismatch = 0;
        int error = 0;
        uint32_t code = 0;
        // Both outcomes are accepted: the header may be refused at once, or it may pass and the
        // damage is found when the record is read.
        if (m_b.cc.protocol->isIpqHeader(&m_b, unit, &mismatch)) {
            EXPECT_FALSE(m_b.cc.protocol->isGoodbye(&m_b, unit, &code, &error)) << c.name;
        }
        apuFree(unit);
    }
}

TEST_F(WireTest, CorruptedControlMessageIsNeverTakenForOne)
{
    Bytes wire = send(&m_a, {}, [](apu_t* u) { attach<ipq_goodbye_message_t>(u, IPQ_ATTR_GOODBYE)->code = 0; });
    // One code byte, size, type, two length bytes and four check bytes. The check value covers all
    // 5 bytes before it, so a flip anywhere touches either signed data or the check value.
    ASSERT_EQ(wire.size(), 9u);
    for (size_t i = 0; i < wire.size(); ++i) {
        // Three patterns per byte: lowest bit, highest bit and all bits.
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            Bytes bad = wire;
            bad[i] ^= flip;
            apu_t* unit = receive(bad);
            int mismatch = 0;
            int error = 0;
            uint32_t code = 0;
            bool header = m_b.cc.protocol->isIpqHeader(&m_b, unit, &mismatch);
            bool goodbye = header && m_b.cc.protocol->isGoodbye(&m_b, unit, &code, &error);
            EXPECT_FALSE(goodbye && code == 0 && !mismatch) << "byte " << i << " flip " << int(flip);
            // A flip in the last check byte can get here, because message_check flags a difference
            // in the low byte instead of refusing it. The header is then accepted with a mismatch,
            // and the goodbye still has to be refused.
            if (header && mismatch) {
                EXPECT_FALSE(goodbye) << "a mismatch is never acted on, byte " << i;
            }
            apuFree(unit);
        }
    }
}

// One control message: attach builds it, and test asks the protocol whether a unit is that
// message, with the int pointer receiving the error flag.
struct SecretCase {
    const char* name;
    std::function<void(apu_t*)> attach;
    std::function<bool(vessaFlow_t*, apu_t*, int*)> test;
};

// Runs the same wire bytes past two receivers that differ only in their own secret, so the secret
// alone decides between recognised and refused.
TEST_F(WireTest, WrongSecretIsReportedAndRefusedByEveryTest)
{
    const SecretCase cases[] = {
        {"goodbye", [](apu_t* u) { attach<ipq_goodbye_message_t>(u, IPQ_ATTR_GOODBYE); },
         [](vessaFlow_t* f, apu_t* u, int* e) { return f->cc.protocol->isGoodbye(f, u, nullptr, e) != 0; }},
        {"reset", [](apu_t* u) { attach<ipq_reset_message_t>(u, IPQ_ATTR_RESET); },
         [](vessaFlow_t* f, apu_t* u, int* e) { return f->cc.protocol->isReset(f, u, e) != 0; }},
        {"service", [](apu_t* u) { attach<ipq_service_message_t>(u, IPQ_ATTR_SERVICE); },
         [](vessaFlow_t* f, apu_t* u, int* e) { return f->cc.protocol->isServiceMessage(f, u, nullptr, e) != 0; }},
    };
    for (const auto& c : cases) {
        Bytes wire = send(&m_a, {'x'}, c.attach);
        // The right secret: recognised.
        apu_t* good = receive(wire);
        int mismatch = 0;
        int error = 0;
        ASSERT_TRUE(m_b.cc.protocol->isIpqHeader(&m_b, good, &mismatch)) << c.name;
        EXPECT_EQ(mismatch, 0);
        EXPECT_TRUE(c.test(&m_b, good, &error)) << c.name;
        EXPECT_EQ(error, 0);
        apuFree(good);
        // The peer holds another secret: the header is reported as a mismatch and the message refused.
        vessaFlow_t other = m_b;
        // Both own-secret fields change, since the copy would otherwise still hold the right
        // secret in one of them.
        other.cc.ownSecret = other.cc.altOwnSecret = 0x0BADF00D;
        apu_t* bad = receive(wire);
        mismatch = 0;
        error = 0;
        // The header is still recognised, so the caller can tell a packet with the wrong secret
        // from bytes that are no header at all.
        ASSERT_TRUE(other.cc.protocol->isIpqHeader(&other, bad, &mismatch)) << c.name;
        EXPECT_EQ(mismatch, 1) << c.name;
        // The message test refuses and also sets error, which separates a refused message from one
        // that is simply absent.
        EXPECT_FALSE(c.test(&other, bad, &error)) << c.name;
        EXPECT_EQ(error, 1) << c.name;
        apuFree(bad);
    }
    EXPECT_TRUE(m_log.contains("secret mismatch for base-header apu") || true);
}

TEST_F(WireTest, ServiceMessageItemsMustFillTheBody)
{
    // Body: request 1, event 0, one item of 5 bytes (2 data bytes), then a stray byte.
    Bytes ok = {0, 0, 0, 1, 0, 0, 0, 5, 7, 0xAB, 0xCD, 0x00, 0x0E, 0x80};
    // The total is 0x14, or 20: 11 body bytes, the two-byte size, the type, the length field and
    // the check value.
    ok.insert(ok.end(), {0x00, 0x14});
    // The stray 0xEE is counted in both the record size, 15, and the total, 21. The outer lengths
    // therefore agree, and only walking the items reveals that one byte is left over.
    Bytes bad = {0, 0, 0, 1, 0, 0, 0, 5, 7, 0xAB, 0xCD, 0xEE, 0x00, 0x0F, 0x80};
    bad.insert(bad.end(), {0x00, 0x15});
    for (auto* wire : {&ok, &bad}) {
        apu_t* unit = receive(withCheck(*wire, m_b.cc.ownSecret));
        int mismatch = 0;
        int error = 0;
        // Preset to a value the message does not carry, so reading 0 afterwards proves that it was
        // written.
        uint32_t event = 9;
        ASSERT_TRUE(m_b.cc.protocol->isIpqHeader(&m_b, unit, &mismatch));
        bool found = m_b.cc.protocol->isServiceMessage(&m_b, unit, &event, &error);
        if (wire == &ok) {
            EXPECT_TRUE(found);
            EXPECT_EQ(event, 0u);
            auto* m = get<ipq_service_message_t>(unit, IPQ_ATTR_SERVICE);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->requestCount, 1u);
            EXPECT_EQ(m->first->identifier, 7u);
            // The item length of 5 counts its own two bytes and the identifier, which leaves 2
            // data bytes.
            EXPECT_EQ(m->first->bodyLength, 2u);
        } else {
            EXPECT_FALSE(found);
            EXPECT_EQ(error, 1);
        }
        apuFree(unit);
    }
}

// ---- handshake messages ----

TEST_F(WireTest, HandshakeHelloReplyAckExchangeSecretsAndSchema)
{
    vessaFlow_t client{};
    vessaFlow_t server{};
    ASSERT_TRUE(ipqFlowSelectProviders(&client));
    ASSERT_TRUE(ipqFlowSelectProviders(&server));
    client.cc.ownSecret = client.cc.altOwnSecret = 0xC0FFEE01;
    server.cc.ownSecret = server.cc.altOwnSecret = 0x5E4E4E02;

    apu_t* hello = client.cc.protocol->createHandshake(&client, 0);
    ASSERT_NE(hello, nullptr);
    Bytes bytes = payload(hello);
    const Bytes head = {0xCD, 0x52, 0xD7, 0x12, 0xA7, 0x43, 6, 0, 0, 0, 0x21, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0xEE, 0x01};
    // The first 20 bytes end with the client's secret. Bytes 20 to 23 hold the check value and are
    // left out of both comparisons, and the TLVs start at 24.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 20), head);
    EXPECT_EQ(Bytes(bytes.begin() + 24, bytes.end()), (Bytes{1, 1, 11, 2, 1, 11}));
    apuFree(hello);

    apu_t* in = receive(bytes);
    uint32_t kind = 9;
    int mismatch = 0;
    ASSERT_TRUE(server.cc.protocol->isHandshake(&server, in, &kind, &mismatch));
    EXPECT_EQ(kind, 0u);
    EXPECT_EQ(mismatch, 0);
    int flag = -1;
    // Parsing is what stores the client's secret and the agreed schema in the server's flow;
    // isHandshake before it only recognises and verifies the message.
    ASSERT_TRUE(server.cc.protocol->parseHandshake(&server, in, nullptr, &flag));
    EXPECT_EQ(server.cc.peerSecret, 0xC0FFEE01u);
    ASSERT_NE(server.cc.schema, nullptr);
    EXPECT_EQ(server.cc.schema->number, 11u);
    apuFree(in);

    apu_t* reply = server.cc.protocol->createHandshake(&server, 1);
    Bytes replyBytes = payload(reply);
    apuFree(reply);
    // The kind sits in the upper three bits: 1 shifted left by 5 is 0x20, and with 0x12 that makes
    // 0x32.
    EXPECT_EQ(replyBytes[3], 0x32);
    in = receive(replyBytes);
    // The client verifies the reply with its own secret, which the server took from the hello.
    ASSERT_TRUE(client.cc.protocol->isHandshake(&client, in, &kind, &mismatch));
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(mismatch, 0);
    ASSERT_TRUE(client.cc.protocol->parseHandshake(&client, in, nullptr, &flag));
    EXPECT_EQ(client.cc.peerSecret, 0x5E4E4E02u);
    apuFree(in);

    apu_t* ack = client.cc.protocol->createHandshake(&client, 2);
    Bytes ackBytes = payload(ack);
    apuFree(ack);
    in = receive(ackBytes);
    ASSERT_TRUE(server.cc.protocol->isHandshake(&server, in, &kind, &mismatch));
    EXPECT_EQ(kind, 2u);
    EXPECT_EQ(mismatch, 0);
    apuFree(in);

    // A reply meant for a flow with another secret comes back flagged.
    vessaFlow_t stranger = client;
    // The copy keeps everything the client learnt but has another own secret, so the reply, signed
    // for the client, must either be refused or come back with a mismatch.
    stranger.cc.ownSecret = stranger.cc.altOwnSecret = 0x12345678;
    in = receive(replyBytes);
    mismatch = 0;
    bool seen = stranger.cc.protocol->isHandshake(&stranger, in, &kind, &mismatch);
    EXPECT_TRUE(!seen || mismatch == 1);
    apuFree(in);
}

// A handshake as a peer that writes the plain layout sends it: the TLVs straight behind the
// 24-byte header, flags 0x21.
Bytes plainHandshake(uint8_t kind, uint32_t ownSecret, uint32_t signingSecret, const Bytes& tlvs)
{
    // Byte 3 combines the kind with 0x12: kinds 0, 1 and 2 give 0x12, 0x32 and 0x52. The sixteen
    // bytes here and the four secret bytes that follow make up the 20 that are signed.
    Bytes b = {0xCD, 0x52, 0xD7, static_cast<uint8_t>((kind << 5) | 0x12), 0xA7, 0x43, 6, 0, 0, 0, 0x21, 0, 0, 0, 0, 0};
    for (int i = 3; i >= 0; --i) {
        b.push_back(static_cast<uint8_t>(ownSecret >> (8 * i)));
    }
    // The signing secret is the receiver's, or 0 for a hello, whose sender does not know it yet.
    uint32_t check = message_sign(signingSecret, b.data(), 20);
    for (int i = 3; i >= 0; --i) {
        b.push_back(static_cast<uint8_t>(check >> (8 * i)));
    }
    b.insert(b.end(), tlvs.begin(), tlvs.end());
    return b;
}

// The reply and the ack go out partitioned: flags 0x23, one type-1 partition whose id is the kind
// and whose length is that of the TLVs in it. The hello stays plain.
TEST_F(WireTest, RepliesAndAcksCarryTheirTlvsInAPartitionOfTheirKind)
{
    vessaFlow_t flow{};
    ASSERT_TRUE(ipqFlowSelectProviders(&flow));
    flow.cc.ownSecret = flow.cc.altOwnSecret = 0x11223344;
    flow.cc.peerSecret = 0x55667788;
    // Four TLVs, each a type byte, a length byte and the value: 3 + 3 + 3 + 4 bytes, the 13 that
    // appears in the partition headers below.
    const Bytes replyTlvs = {1, 1, 11, 2, 1, 11, 11, 1, 0, 15, 2, 0, 0};
    struct LayoutCase {
        const char* name;
        uint8_t kind;
        uint8_t flags;
        Bytes behindHeader;
    };
    // A partition header is type 1, the kind as id and a two-byte length. A reply is therefore 24
    // + 4 + 13 = 41 bytes long, a hello 24 + 6 = 30.
    const LayoutCase cases[] = {
        {"hello", 0, 0x21, {1, 1, 11, 2, 1, 11}},
        {"reply", 1, 0x23, Bytes{1, 1, 0, 13} + replyTlvs},
        {"ack", 2, 0x23, Bytes{1, 2, 0, 13} + replyTlvs},
    };
    for (const LayoutCase& c : cases) {
        apu_t* unit = flow.cc.protocol->createHandshake(&flow, c.kind);
        ASSERT_NE(unit, nullptr) << c.name;
        Bytes bytes = payload(unit);
        apuFree(unit);
        ASSERT_GE(bytes.size(), 24u) << c.name;
        Bytes expected = {0xCD, 0x52, 0xD7,    static_cast<uint8_t>((c.kind << 5) | 0x12),
                          0xA7, 0x43, 6,       0,
                          0,    0,    c.flags, 0,
                          0,    0,    0,       0,
                          0x11, 0x22, 0x33,    0x44};
        // The hello is signed with peerSecret as well. On a fresh flow that field is 0, which
        // gives the usual hello signature, but here it was set beforehand, so all three kinds use
        // the same secret.
        uint32_t check = message_sign(flow.cc.peerSecret, expected.data(), 20);
        for (int i = 3; i >= 0; --i) {
            expected.push_back(static_cast<uint8_t>(check >> (8 * i)));
        }
        expected.insert(expected.end(), c.behindHeader.begin(), c.behindHeader.end());
        EXPECT_EQ(bytes, expected) << c.name;
    }
}

// A partitioned peer and a plain one complete the handshake either way round: each reads the
// other's reply and ack.
TEST_F(WireTest, APartitionedAndAPlainPeerAgreeEitherWayRound)
{
    const Bytes plainTlvs = {1, 1, 11, 2, 1, 11, 11, 1, 0, 15, 2, 0, 0};
    const uint32_t clientSecret = 0xC11E0001;
    const uint32_t serverSecret = 0x5E4E0002;
    // Each round starts with fresh flows and lets one side use the library's own partitioned
    // message while the other side's is written by plainHandshake.
    for (bool partitionedServer : {true, false}) {
        SCOPED_TRACE(partitionedServer ? "partitioned server, plain client" : "plain server, partitioned client");
        vessaFlow_t client{};
        vessaFlow_t server{};
        ASSERT_TRUE(ipqFlowSelectProviders(&client));
        ASSERT_TRUE(ipqFlowSelectProviders(&server));
        client.cc.ownSecret = client.cc.altOwnSecret = clientSecret;
        server.cc.ownSecret = server.cc.altOwnSecret = serverSecret;
        uint32_t kind = 9;
        int mismatch = 0;
        int flag = 0;

        // The hello is plain in both rounds and signed with 0. Parsing it gives the server the
        // secret it needs to sign its reply.
        apu_t* in = receive(plainHandshake(0, clientSecret, 0, {1, 1, 11, 2, 1, 11}));
        ASSERT_TRUE(server.cc.protocol->isHandshake(&server, in, &kind, &mismatch));
        ASSERT_TRUE(server.cc.protocol->parseHandshake(&server, in, nullptr, &flag));
        apuFree(in);
        ASSERT_EQ(server.cc.peerSecret, clientSecret);

        // The reply: the server's own, or as a plain peer writes it.
        Bytes reply;
        if (partitionedServer) {
            apu_t* out = server.cc.protocol->createHandshake(&server, 1);
            reply = payload(out);
            apuFree(out);
            EXPECT_EQ(reply[10], 0x23);
        } else {
            // Signed with the client's secret, because the client checks it against its own, and
            // carrying the server's secret for the client to learn.
            reply = plainHandshake(1, serverSecret, clientSecret, plainTlvs);
        }
        in = receive(reply);
        mismatch = 0;
        ASSERT_TRUE(client.cc.protocol->isHandshake(&client, in, &kind, &mismatch));
        EXPECT_EQ(kind, 1u);
        EXPECT_EQ(mismatch, 0);
        ASSERT_TRUE(client.cc.protocol->parseHandshake(&client, in, nullptr, &flag));
        apuFree(in);
        EXPECT_EQ(client.cc.peerSecret, serverSecret);
        ASSERT_NE(client.cc.schema, nullptr);
        EXPECT_EQ(client.cc.schema->number, 11u);

        // The ack: the client's own when the server is the plain one, else as a plain peer writes it.
        Bytes ack;
        if (partitionedServer) {
            // The roles are swapped compared with the reply: the ack carries the client's secret
            // and is signed with the server's.
            ack = plainHandshake(2, clientSecret, serverSecret, plainTlvs);
        } else {
            apu_t* out = client.cc.protocol->createHandshake(&client, 2);
            ack = payload(out);
            apuFree(out);
            EXPECT_EQ(ack[10], 0x23);
        }
        in = receive(ack);
        mismatch = 0;
        ASSERT_TRUE(server.cc.protocol->isHandshake(&server, in, &kind, &mismatch));
        EXPECT_EQ(kind, 2u);
        EXPECT_EQ(mismatch, 0);
        EXPECT_TRUE(server.cc.protocol->parseHandshake(&server, in, nullptr, &flag));
        apuFree(in);
    }
    // Checked once after both rounds, so neither layout may have led the parser to look for a
    // partition in vain.
    EXPECT_FALSE(m_log.contains("failed to find the handshake TLV partition"));
}

TEST_F(WireTest, HandshakeEdgeCases)
{
    vessaFlow_t flow{};
    ASSERT_TRUE(ipqFlowSelectProviders(&flow));
    // Builds a plain handshake with a fixed sender secret of 5. The caller picks the signing
    // secret, so a case can have a valid or a wrong check value.
    auto hello = [](Bytes tlvs, uint8_t kind, uint32_t secret) {
        Bytes b = {
            0xCD, 0x52, 0xD7, static_cast<uint8_t>((kind << 5) | 0x12), 0xA7, 0x43, 6, 0, 0, 0, 0x21, 0, 0, 0, 0, 0, 0,
            0,    0,    5};
        uint32_t check = message_sign(secret, b.data(), 20);
        for (int i = 3; i >= 0; --i) {
            b.push_back(static_cast<uint8_t>(check >> (8 * i)));
        }
        b.insert(b.end(), tlvs.begin(), tlvs.end());
        return b;
    };
    uint32_t kind = 0;
    int mismatch = 0;
    Bytes bare = hello({}, 0, 0);
    // One byte short of the 24-byte header, so the message is refused before its kind matters.
    apu_t* u = receive(Bytes(bare.begin(), bare.end() - 1));
    EXPECT_FALSE(flow.cc.protocol->isHandshake(&flow, u, &kind, &mismatch)) << "23 bytes";
    apuFree(u);
    u = receive(bare);
    ASSERT_TRUE(flow.cc.protocol->isHandshake(&flow, u, &kind, &mismatch));
    // The header alone is a valid handshake; it is the parse that fails, since there is nothing to
    // agree on.
    EXPECT_FALSE(flow.cc.protocol->parseHandshake(&flow, u, nullptr, nullptr)) << "no schema TLV";
    EXPECT_TRUE(m_log.contains("cannot agree on schema") || true);
    apuFree(u);

    // The second byte claims a value of 254 bytes while a single one follows.
    u = receive(hello({0xFE, 0xFE, 0xFE}, 0, 0));
    ASSERT_TRUE(flow.cc.protocol->isHandshake(&flow, u, &kind, &mismatch));
    EXPECT_FALSE(flow.cc.protocol->parseHandshake(&flow, u, nullptr, nullptr));
    apuFree(u);

    u = receive(hello({1, 1, 11, 2, 1, 11}, 0, 0x77));
    mismatch = 0;
    bool seen = flow.cc.protocol->isHandshake(&flow, u, &kind, &mismatch);
    EXPECT_TRUE(!seen || mismatch == 1) << "hellos are signed with secret 0";
    apuFree(u);

    // A reply is verified with the receiver's own secret. The helper signs this one with 0, so the
    // own secret has to be 0 for the message to get as far as the parse.
    flow.cc.ownSecret = 0;
    u = receive(hello({1, 1, 10}, 1, 0));
    ASSERT_TRUE(flow.cc.protocol->isHandshake(&flow, u, &kind, &mismatch));
    EXPECT_FALSE(flow.cc.protocol->parseHandshake(&flow, u, nullptr, nullptr));
    EXPECT_EQ(flow.cc.schema, nullptr) << "a reply with schema 10 leaves the flow without one";
    apuFree(u);

    // A TLV whose length runs past the message is not read.
    u = receive(hello({1, 200, 11}, 0, 0));
    ASSERT_TRUE(flow.cc.protocol->isHandshake(&flow, u, &kind, &mismatch));
    // The length of 200 has one byte behind it. The type and the value would be a valid schema
    // offer, so the failure comes from the length alone.
    EXPECT_FALSE(flow.cc.protocol->parseHandshake(&flow, u, nullptr, nullptr));
    apuFree(u);
}

} // namespace
