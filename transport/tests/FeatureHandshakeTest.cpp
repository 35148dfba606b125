// The feature elements of the handshake, their negotiation, and the service message payload, as
// byte tables and list cases.
#include "transport/src/ipq/featureHandshake.h"
#include "transport/src/ipq/serviceMessage.h"
#include "transport/src/pipeline/pipeline.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Holds the two ends of one handshake as two feature lists, m_local and m_remote, together with a
// zeroed event context. The negotiation test fills both lists through add and lets
// featureHandshakeCompare trim them; the service message tests use just the context and the packet
// unit module.
class FeatureHandshakeTest : public VessaTesting::TransportTest {
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        // The attribute catalogue is set before the unit module starts and taken away after it
        // stops, so the module has the schema for as long as it runs. The service tests need it
        // for the attribute that holds a parsed message.
        apuSetAttributeCatalogue(ipqSchemaCatalogue(), IPQ_SCHEMA_CATALOGUE_SIZE);
        ASSERT_EQ(init_module_apu(&m_apuModule), 0);
        featureHandshakeInit(&m_local);
        featureHandshakeInit(&m_remote);
        openCategory(HANDSHAKE_CATEGORY);
        openCategory(SERVICE_CATEGORY);
        memset(&m_context, 0, sizeof(m_context));
    }

    void TearDown() override
    {
        featureHandshakeCleanup(&m_local);
        featureHandshakeCleanup(&m_remote);
        uninit_module_apu(&m_apuModule);
        apuSetAttributeCatalogue(nullptr, 0);
        TransportTest::TearDown();
    }

    // One element: required flag, public id, versions; the node's feature number as the local end knows it.
    static void add(featureHandshakeList_t* list, bool required, uint8_t id, uint8_t min, uint8_t max,
                    uint64_t number = 0)
    {
        // The length byte counts what follows it: flag and id, minimum, maximum, so 3 without
        // data. Bit 7 of the third byte marks a required feature; required with id 2 gives 0x82.
        const uint8_t element[5] = {FEATURE_ELEMENT_TYPE, 3, static_cast<uint8_t>((required ? 0x80 : 0) | id), min,
                                    max};
        ASSERT_EQ(featureHandshakeParseTLV(element, list), 1);
        // The feature number does not travel in the element, so it is put on the node just
        // appended at the end of the list. Peer nodes keep the default 0.
        list->last->number = number;
    }

    module_api_t m_apuModule{"module_apu"};
    featureHandshakeList_t m_local;
    featureHandshakeList_t m_remote;
    eventContext_t m_context;
};

TEST_F(FeatureHandshakeTest, ElementsAreWrittenAndReadByteExact)
{
    // Length 5 covers the byte 0x82, the versions 1 and 3, and two data bytes, so the node's
    // dataLength is 5 - 3 = 2.
    const uint8_t with[] = {FEATURE_ELEMENT_TYPE, 5, 0x80 | 2, 1, 3, 0xAB, 0xCD};
    ASSERT_EQ(featureHandshakeParseTLV(with, &m_remote), 1);
    // 0x40 | 63 is 0x7F: the preferred flag in bit 6 and the id in the six bits below. Without bit
    // 7 the id is entered in the optional mask.
    const uint8_t preferred[] = {FEATURE_ELEMENT_TYPE, 3, 0x40 | 63, 0, 0};
    ASSERT_EQ(featureHandshakeParseTLV(preferred, &m_remote), 1);
    // The parser answers 0 and adds nothing: id 5 is flagged as required here, yet the required
    // mask below holds id 2 alone.
    const uint8_t tooShort[] = {FEATURE_ELEMENT_TYPE, 2, 0x80 | 5, 0};
    EXPECT_EQ(featureHandshakeParseTLV(tooShort, &m_remote), 0) << "a length below 3 is ignored";
    EXPECT_EQ(m_remote.requiredMask, FEATURE_BIT(2));
    EXPECT_EQ(m_remote.optionalMask, FEATURE_BIT(63));
    ASSERT_NE(m_remote.first, nullptr);
    EXPECT_EQ(m_remote.first->dataLength, 2u);
    EXPECT_EQ(m_remote.last->dataLength, 0u) << "length 3 carries no data";
    EXPECT_EQ(m_remote.last->flags, FEATURE_NODE_PREFERRED);
    // The builder gives each element a slot of fixed size, so the second one starts at
    // FEATURE_ELEMENT_SLOT_BYTES and not right behind the first. totalBytes counts the bytes
    // written, 7 + 5 = 12, not the slots. The 0xEE fill makes a byte that was not written stand
    // out.
    std::vector<uint8_t> slots(2 * FEATURE_ELEMENT_SLOT_BYTES, 0xEE);
    featureElementBuilder_t builder{slots.data(), 0, 2, 0};
    ASSERT_EQ(featureHandshakePrepareTLVs(&m_remote, &builder), 0);
    EXPECT_EQ(Bytes(slots.begin(), slots.begin() + 7), Bytes(with, with + 7));
    EXPECT_EQ(Bytes(slots.begin() + FEATURE_ELEMENT_SLOT_BYTES, slots.begin() + FEATURE_ELEMENT_SLOT_BYTES + 5),
              Bytes(preferred, preferred + 5));
    EXPECT_EQ(builder.totalBytes, 12u);
    // One slot for a list of two nodes: the call reports the shortage with a result other than 0.
    featureElementBuilder_t small{slots.data(), 0, 1, 0};
    EXPECT_EQ(featureHandshakePrepareTLVs(&m_remote, &small), 4) << "out of slots";
}

TEST_F(FeatureHandshakeTest, NegotiationCases)
{
    struct Node {
        bool required;
        uint8_t id, min, max;
        uint64_t number;
    };
    struct Case {
        const char* name;
        std::vector<Node> local, remote;
        int result;
        // This mask goes by feature number while the elements go by public id, so id 3 with number
        // 2 is FEATURE_BIT(2) here.
        uint64_t optionalAfter; // by feature number
        size_t localLeft, remoteLeft;
        // 0xFF is also what a remaining node carries when the comparison ended before a version
        // was chosen, as in the first two cases, where both lists keep their nodes.
        uint8_t negotiated; // of the first remote node left, 0xFF when none
        const char* line;
    };
    // A missing required feature refuses the handshake and leaves both lists as they were. An
    // optional one that just one side has, or whose versions do not overlap, is removed and the
    // result stays 1. Local versions 1 to 5 against 3 to 9 overlap in 3 to 5, and the smaller
    // maximum, 5, is taken. Disjoint versions of a required feature refuse the handshake and take
    // the node out of both lists.
    const Case cases[] = {
        {"required endpoint missing at the peer",
         {{true, 1, 0, 0, 1}, {true, 2, 0, 0, 4}},
         {{true, 2, 0, 0, 0}},
         0,
         0,
         2,
         1,
         0xFF,
         "remote/local req'd feature mismatch"},
        {"peer requires what we lack",
         {{true, 2, 0, 0, 4}},
         {{true, 2, 0, 0, 0}, {true, 3, 0, 0, 0}},
         0,
         0,
         1,
         2,
         0xFF,
         "req'd feature mismatch"},
        {"optional FEC not offered",
         {{true, 2, 0, 0, 4}, {false, 3, 0, 0, 2}},
         {{true, 2, 0, 0, 0}},
         1,
         0,
         1,
         1,
         0,
         "remove local feature 3"},
        {"peer's extra optional feature",
         {{true, 2, 0, 0, 4}},
         {{true, 2, 0, 0, 0}, {false, 62, 0, 0, 0}},
         1,
         0,
         1,
         1,
         0,
         "remove remote feature 62"},
        {"overlapping versions take the smaller maximum",
         {{true, 2, 1, 5, 4}},
         {{true, 2, 3, 9, 0}},
         1,
         0,
         1,
         1,
         5,
         "required feature match"},
        {"disjoint versions of a required feature",
         {{true, 2, 0, 1, 4}},
         {{true, 2, 2, 3, 0}},
         0,
         0,
         0,
         0,
         0xFF,
         "version mismatch"},
        {"disjoint versions of an optional feature",
         {{true, 2, 0, 0, 4}, {false, 3, 0, 1, 2}},
         {{true, 2, 0, 0, 0}, {false, 3, 4, 4, 0}},
         1,
         0,
         1,
         1,
         0,
         "feature 3 version mismatch"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The lists and the log are shared by all cases, so they are emptied first; a node or line
        // left from the case before would change the counts or satisfy the log check.
        featureHandshakeCleanup(&m_local);
        featureHandshakeCleanup(&m_remote);
        m_log.clear();
        // The caller's masks have to agree with the local list. They are therefore built from the
        // same nodes, and the comparison clears the optional bits it removes.
        featureMasks_t masks{0, 0, 0};
        for (const Node& n : k.local) {
            add(&m_local, n.required, n.id, n.min, n.max, n.number);
            (n.required ? masks.required : masks.optional) |= FEATURE_BIT(n.number);
        }
        for (const Node& n : k.remote) {
            add(&m_remote, n.required, n.id, n.min, n.max);
        }
        EXPECT_EQ(featureHandshakeCompare(&m_context, &m_local, &m_remote, &masks), k.result);
        EXPECT_EQ(masks.optional, k.optionalAfter);
        size_t local = 0, remote = 0;
        for (auto* n = m_local.first; n != nullptr; n = n->next) {
            ++local;
        }
        for (auto* n = m_remote.first; n != nullptr; n = n->next) {
            ++remote;
        }
        EXPECT_EQ(local, k.localLeft);
        EXPECT_EQ(remote, k.remoteLeft);
        EXPECT_EQ(m_remote.first != nullptr ? m_remote.first->negotiatedVersion : 0xFF, k.negotiated);
        EXPECT_TRUE(m_log.contains(k.line));
    }
}

// ---- service messages ----

uint64_t writeFour(eventContext_t*, ipq_service_message_t*, serviceRequest_t*, uint8_t* destination)
{
    const uint8_t bytes[4] = {1, 2, 3, 4};
    memcpy(destination, bytes, 4);
    return 4;
}

// Fills the body exactly but claims 100 bytes more, to show that the serializer goes by the
// request's bodyLength and not by the writer's answer.
uint64_t writeTooMuch(eventContext_t*, ipq_service_message_t*, serviceRequest_t* request, uint8_t* destination)
{
    memset(destination, 0x55, request->bodyLength);
    return request->bodyLength + 100;
}

Bytes g_read;
// Copies the body out for the later check. The 7 is a value of its own, so the test can tell that
// serviceMessageMatchRequest hands back the reader's result.
int readBody(eventContext_t*, ipq_service_message_t*, serviceRequest_t* request, const uint8_t* body)
{
    g_read.assign(body, body + request->bodyLength);
    return 7;
}

TEST_F(FeatureHandshakeTest, ServiceMessagesSerializeWithZeroFilledShortBodies)
{
    ipq_service_message_t message{};
    message.sequence = 0x01020304;
    message.type = SERVICE_REPORT;
    // The writer produces 4 bytes for a body of 10, so the remaining 6 have to be filled by the
    // serializer.
    const serviceRequest_t four{SERVICE_REPORT, 2, 0, 10, writeFour, readBody, nullptr, nullptr};
    const serviceRequest_t other{SERVICE_MESSAGE_OTHER, 3, 0, 5, writeFour, nullptr, nullptr, nullptr};
    const serviceRequest_t empty{SERVICE_REPORT, 4, 0, 0, writeFour, nullptr, nullptr, nullptr};
    const serviceRequest_t greedy{SERVICE_REPORT, 62, 0, 2, writeTooMuch, nullptr, nullptr, nullptr};
    // Preparing answers 1 for the skipped requests too: a different type or an empty body is not
    // an error, it just adds no entry.
    for (const serviceRequest_t* r : {&four, &other, &empty, &greedy}) {
        EXPECT_EQ(serviceMessagePrepareRequest(&m_context, &message, r), 1);
    }
    EXPECT_EQ(message.requestCount, 2u) << "other types and empty bodies are skipped";
    // The header takes 6 bytes, four of them the sequence. An entry takes 2 length bytes, 1 id
    // byte and its body: 3 + 10 = 13 and 3 + 2 = 5, which makes 24.
    ASSERT_EQ(serviceMessageGetPayloadSize(&m_context, &message), 6u + 13 + 5);
    Bytes out(24, 0xEE);
    EXPECT_EQ(serviceMessageSerialize(&m_context, &message, out.data(), 23), 0) << "too little room";
    ASSERT_EQ(serviceMessageSerialize(&m_context, &message, out.data(), out.size()), 1);
    // An entry's length field counts itself and the id, hence 0, 13 for a body of ten. The zeros
    // behind 1, 2, 3, 4 replace the 0xEE fill, and the greedy entry stays at two body bytes.
    EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 0, 0, 0, 13, 2, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 5, 62, 0x55, 0x55}));
    serviceMessageFreeRequests(&message);

    // The parsed message hangs on this unit as an attribute, so it may be used until apuFree and
    // the test does not free it separately.
    apu_t* unit = apuAlloc(6);
    ipq_service_message_t* parsed = nullptr;
    ASSERT_EQ(serviceMessageDeserialize(&m_context, unit, out.data(), out.size(), &parsed), 1);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->sequence, 0x01020304u);
    EXPECT_EQ(parsed->requestCount, 2u);
    EXPECT_EQ(serviceMessageMatchRequest(&m_context, parsed, &four), 7);
    EXPECT_EQ(g_read, (Bytes{1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));
    // The message holds ids 2 and 62. Asking for id 9 finds no entry, and the result other than 0
    // says that this is no failure.
    const serviceRequest_t absent{SERVICE_REPORT, 9, 0, 1, nullptr, readBody, nullptr, nullptr};
    EXPECT_NE(serviceMessageMatchRequest(&m_context, parsed, &absent), 0) << "nothing read for a missing id";
    apuFree(unit);
}

TEST_F(FeatureHandshakeTest, MalformedServicePayloadsAreRefusedWhole)
{
    struct Case {
        const char* name;
        Bytes payload;
        int result;
        uint64_t requests;
    };
    // An entry is at least 3 bytes long, its length field and id. In the case with a faulty second
    // entry the first one, of 4 bytes, is well formed, but the second claims 9 with 4 left, and
    // the whole message is refused. In the last case 4 + 3 bytes fill the space behind the header
    // exactly.
    const Case cases[] = {
        {"header only", {0, 0, 0, 1, 0, 0}, 1, 0},
        {"too short", {0, 0, 0, 1, 0}, 0, 0},
        {"a stray byte", {0, 0, 0, 1, 0, 0, 9}, 0, 0},
        {"entry length below 3", {0, 0, 0, 1, 0, 0, 0, 2, 5}, 0, 0},
        {"entry runs past the end", {0, 0, 0, 1, 0, 0, 0, 6, 5, 1, 2}, 0, 0},
        {"second entry runs past the end", {0, 0, 0, 1, 0, 0, 0, 4, 5, 1, 0, 9, 6, 1}, 0, 0},
        {"two entries fill it", {0, 0, 0, 1, 0, 0, 0, 4, 5, 1, 0, 3, 6}, 1, 2},
    };
    for (const Case& k : cases) {
        apu_t* unit = apuAlloc(6);
        ipq_service_message_t* parsed = nullptr;
        EXPECT_EQ(serviceMessageDeserialize(&m_context, unit, k.payload.data(), k.payload.size(), &parsed), k.result)
            << k.name;
        EXPECT_EQ(parsed != nullptr, k.result == 1) << k.name;
        EXPECT_EQ(apuGetAttribute(unit, IPQ_ATTR_SERVICE) != 0, k.result == 1) << k.name << ": the attribute goes too";
        if (parsed != nullptr) {
            EXPECT_EQ(parsed->requestCount, k.requests) << k.name;
        }
        apuFree(unit);
    }
}

TEST_F(FeatureHandshakeTest, QuickHmacDependsOnBothHalvesOfTheKey)
{
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int differ = 0;
    // Tries 63 keys that share their upper half. Results may coincide by chance, so the check asks
    // for at least 49 differences and not for all 63.
    for (uint32_t low = 1; low < 64; ++low) {
        differ += quick_hmac(data, 8, 0x12340000u) != quick_hmac(data, 8, 0x12340000u | low);
    }
    EXPECT_GT(differ, 48) << "keys differing in their lower half give different results in general";
    // The keys 1 and 0x10000 hold the same value in opposite halves, so a result that treated the
    // halves alike would fail here.
    EXPECT_NE(quick_hmac(data, 0, 1), quick_hmac(data, 0, 0x10000)) << "with no data the key alone decides";
    // With length 0 the data pointer plays no part, so null gives the same result as a real
    // buffer.
    EXPECT_EQ(quick_hmac(data, 0, 5), quick_hmac(nullptr, 0, 5));
}

} // namespace
