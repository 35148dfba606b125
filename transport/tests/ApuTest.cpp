/*
 * Exercises the apu unit on top of a fake NPU: its buffer layers, its holders, its attributes,
 * copying, and the start of its module. Attribute values are heap integers carried as uint64_t
 * handles; the local callbacks create, copy and free them, and write them to g_serialized as text.
 * The fixture installs the attribute catalogue before it starts the module, and afterwards checks
 * that no fake buffer is left, so a test must release every unit it makes. The last two tests
 * start the module on their own with something missing.
 */
#include "transport/src/apu/apu.h"
#include "transport/src/core/apiRegistry.h"
#include "transport/tests/testing/FakeNpu.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using VessaTesting::fakeNpuLiveBuffers;
using VessaTesting::fakeNpuProvider;

std::vector<std::string> g_serialized;

// The handle is a pointer to a heap integer owned by the unit's attribute; freeValue must be its
// only release.
uint64_t createValue(apu_t*)
{
    return reinterpret_cast<uint64_t>(new int(0));
}

// Copies the integer, not the pointer. Sharing the pointer would make two units delete the same
// integer.
uint64_t copyValue(apu_t*, uint64_t value)
{
    return reinterpret_cast<uint64_t>(new int(*reinterpret_cast<int*>(value)));
}

void freeValue(apu_t*, uint64_t value)
{
    delete reinterpret_cast<int*>(value);
}

int serializeValue(void*, apu_t*, uint64_t value)
{
    // The integer's value is recorded, so a test that gives each attribute its own number can read
    // the order of writing from the list.
    g_serialized.push_back(std::to_string(*reinterpret_cast<int*>(value)));
    return 1;
}

int deserializeValue(void*, apu_t*, int, apuAttributeSlot_t* slot, uint64_t* out)
{
    // The new integer is stored in the slot, and the caller gets the same handle. It belongs to
    // the unit, so the caller must not free it.
    slot->value = reinterpret_cast<uint64_t>(new int(42));
    *out = slot->value;
    return 1;
}

// All definitions share the same callbacks and differ just in id, name, whether they are
// serialized, and weight.
#define ATTRIBUTE(id, name, serializable, weight)                                                                      \
    apuAttributeDefinition_t                                                                                           \
    {                                                                                                                  \
        id, name, serializable, weight, createValue, copyValue, freeValue, serializeValue, deserializeValue            \
    }

// Heavier attributes are serialized first: 7 (weight 24), then 9 (23), and the base header 3
// (weight 1) last. Attributes 1, 2 and 8 are not serializable and have weight 0.
const apuAttributeDefinition_t kDefinitions[] = {
    ATTRIBUTE(1, "ipq_legacy_header", 0, 0),  ATTRIBUTE(2, "ipq_header_info", 0, 0),
    ATTRIBUTE(3, "ipq_base_header", 1, 1),    ATTRIBUTE(4, "ipq_goodbye_message", 1, 2),
    ATTRIBUTE(5, "ipq_reset_message", 1, 3),  ATTRIBUTE(6, "ipq_service_message", 1, 4),
    ATTRIBUTE(7, "vessaep_header", 1, 24),    ATTRIBUTE(8, "vessaep_info", 0, 0),
    ATTRIBUTE(9, "blockfec_header", 1, 23),   ATTRIBUTE(10, "pbenc_attribute", 1, 22),
    ATTRIBUTE(11, "netmon_attribute", 1, 21),
};

class ApuTest : public VessaTesting::TransportTest {
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        // The NPU provider has to be registered before init_module_apu, which fails without one.
        ASSERT_EQ(registerApiProvider(API_NPU, "fake_npu", fakeNpuProvider(), nullptr), 0);
        // Static, because apuSetAttributeCatalogue gets a pointer to it that is used after SetUp
        // returns. The index is the attribute id, so ids 1 to 11 need 12 entries and entry 0 stays
        // NULL.
        static const apuAttributeDefinition_t* catalogue[12] = {nullptr};
        for (const auto& d : kDefinitions) {
            catalogue[d.id] = &d;
        }
        apuSetAttributeCatalogue(catalogue, 12);
        ASSERT_EQ(init_module_apu(&m_module), 0);
        // The log configurator, which runs after the modules at start-up, lets level 4 through.
        openCategory(APU_CATEGORY);
        g_serialized.clear();
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the module stops while the catalogue and the
        // registry are still there.
        uninit_module_apu(&m_module);
        apuSetAttributeCatalogue(nullptr, 0);
        TransportTest::TearDown();
        // Catches a test that forgot to free a unit or one of its holds.
        EXPECT_EQ(fakeNpuLiveBuffers(), 0);
    }

    module_api_t m_module{"module_apu"};
    // Passed to the serialize and deserialize callbacks, which ignore it here.
    char m_context[16] = "ctx";
};

TEST_F(ApuTest, CommandUnitHasNoBufferAndNoLength)
{
    // Layer 0 asks for a unit without a buffer. It can still be freed and carry attributes, but
    // holding it or inserting payload is refused.
    apu_t* unit = apuAlloc(0);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(apuGetBaseLayer(unit), 0u);
    EXPECT_EQ(apuGetLength(unit), 0u);
    EXPECT_TRUE(apuIsWritable(unit));
    EXPECT_EQ(apuGetPayload(unit, 6, nullptr, nullptr), nullptr);
    EXPECT_EQ(apuHold(unit), 0);
    EXPECT_TRUE(m_log.contains("attempting to hold a command APU"));
    EXPECT_EQ(apuInsertPayload(unit, 6, 0, 4), 0);
    EXPECT_TRUE(m_log.contains("because APU's layers are not defined yet!"));
    EXPECT_EQ(apuFree(unit), 1);
    EXPECT_EQ(apuFree(nullptr), 0);
    EXPECT_EQ(apuGetMtu(6), 1460u);
}

TEST_F(ApuTest, HeldUnitNeedsOneReleasePerHolderAndIsReadOnly)
{
    apu_t* unit = apuAlloc(6);
    ASSERT_NE(unit, nullptr);
    apuCreateAttribute(unit, 7);
    ASSERT_EQ(apuInsertPayload(unit, 6, 0, 10), 1);
    // The allocation counts as the first holder, so two holds make three and three calls of
    // apuFree are needed. The unit is read-only while there is more than one holder.
    EXPECT_EQ(apuHold(unit), 1);
    EXPECT_EQ(apuHold(unit), 1);
    EXPECT_FALSE(apuIsWritable(unit));
    EXPECT_EQ(apuInsertPayload(unit, 6, 0, 4), 0);
    EXPECT_TRUE(m_log.contains("apuInsertPayload: APU"));
    EXPECT_TRUE(m_log.contains("is read-only!"));
    EXPECT_EQ(apuRemovePayload(unit, 6, 0, 4), 0);
    EXPECT_EQ(apuFree(unit), 1);
    // The second release leaves one holder, which makes the unit writable again.
    EXPECT_EQ(apuFree(unit), 1);
    EXPECT_EQ(apuGetLength(unit), 10u) << "still intact with one holder left";
    EXPECT_TRUE(apuIsWritable(unit));
    EXPECT_EQ(apuFree(unit), 1);
}

TEST_F(ApuTest, RemovingTheLastLayerMakesACommandUnit)
{
    apu_t* unit = apuAlloc(0);
    // Inserting the first layer is what gives a command unit its buffer.
    ASSERT_EQ(apuInsertLayer(unit, 6, 8), 1);
    EXPECT_EQ(apuGetBaseLayer(unit), 6u);
    EXPECT_EQ(apuInsertLayer(unit, 6, 8), 0) << "a layer cannot be set twice";
    // Layer 6 is the only one, so removing it drops the buffer as well, and the next removal finds
    // nothing to work on.
    ASSERT_EQ(apuRemoveLayer(unit, 6, 0), 1);
    EXPECT_EQ(apuGetBaseLayer(unit), 0u);
    EXPECT_EQ(unit->buffer, nullptr);
    EXPECT_EQ(apuRemoveLayer(unit, 6, 0), 0);
    EXPECT_TRUE(m_log.contains("that is not backed by an NPU yet!"));
    apuFree(unit);
}

TEST_F(ApuTest, AttributeCreatedTwiceReturnsTheFirst)
{
    apu_t* unit = apuAlloc(0);
    uint64_t first = apuCreateAttribute(unit, 5);
    EXPECT_EQ(apuCreateAttribute(unit, 5), first);
    EXPECT_TRUE(m_log.contains("apuCreateAttribute: attribute 'ipq_reset_message' already allocated for APU"));
    EXPECT_EQ(apuGetAttribute(unit, 5), first);
    // The mask has one bit per attribute id, so attribute 5 sets 1 << 5, which is 32. Freeing the
    // attribute clears it.
    EXPECT_EQ(unit->serializationMask, 1u << 5);
    EXPECT_EQ(apuFreeAttribute(unit, 5), 1);
    EXPECT_EQ(apuFreeAttribute(unit, 5), 0);
    EXPECT_EQ(unit->serializationMask, 0u);
    // Id 12 is one past the last catalogue entry, and entry 0 has no definition; both yield 0.
    EXPECT_EQ(apuGetAttribute(unit, 12), 0u);
    EXPECT_EQ(apuCreateAttribute(unit, 0), 0u);
    apuFree(unit);
}

TEST_F(ApuTest, BaseHeaderWithOrderCheckWaitsForHeavierAttributes)
{
    apu_t* unit = apuAlloc(6);
    apuCreateAttribute(unit, 7);
    apuCreateAttribute(unit, 3);
    // The last argument turns the order check on. Attribute 7 weighs 24 against 1 for the base
    // header and has not been written, so the base header must wait and nothing is recorded.
    EXPECT_EQ(apuSerializeAttribute(m_context, unit, 3, 0, 1), 0);
    EXPECT_TRUE(
        m_log.contains("attribute 'vessaep_header' should be serialized before attribute 'ipq_base_header' of APU"));
    EXPECT_TRUE(g_serialized.empty());
    // The fourth argument keeps the attribute on the unit after writing. It no longer holds back
    // lighter ones, and it cannot be written twice.
    EXPECT_EQ(apuSerializeAttribute(m_context, unit, 7, 1, 1), 1);
    EXPECT_EQ(apuSerializeAttribute(m_context, unit, 7, 1, 1), 0) << "already serialized";
    EXPECT_EQ(apuSerializeAttribute(m_context, unit, 3, 0, 1), 1);
    EXPECT_EQ(apuGetAttribute(unit, 3), 0u) << "serialized without keep: freed";
    EXPECT_EQ(apuSerializeAttribute(m_context, unit, 9, 0, 0), 0) << "not set";
    apuFree(unit);
}

TEST_F(ApuTest, AllAttributesSerializeHeaviestFirstAndAreFreed)
{
    apu_t* unit = apuAlloc(6);
    apuCreateAttribute(unit, 3);
    apuCreateAttribute(unit, 9);
    apuCreateAttribute(unit, 7);
    apuCreateAttribute(unit, 8);
    // Each attribute is given its own id as value, so the recorded text tells which one was
    // written.
    for (uint32_t id : {3u, 7u, 8u, 9u}) {
        *reinterpret_cast<int*>(apuGetAttribute(unit, id)) = static_cast<int>(id);
    }
    EXPECT_EQ(apuSerializeAttributes(m_context, unit), 1);
    // The weights 24, 23 and 1 give the order 7, 9, 3, whatever the order of creation. Attribute 8
    // is not serializable, so it is neither written nor freed.
    EXPECT_EQ(g_serialized, (std::vector<std::string>{"7", "9", "3"}));
    for (uint32_t id : {3u, 7u, 9u}) {
        EXPECT_EQ(apuGetAttribute(unit, id), 0u) << id;
    }
    EXPECT_NE(apuGetAttribute(unit, 8), 0u) << "non-serializable bookkeeping stays";
    EXPECT_EQ(unit->serializationMask, 0u);
    apuFree(unit);
}

TEST_F(ApuTest, SerializationOrderIsEndpointFecBase)
{
    apu_t* unit = apuAlloc(6);
    apuCreateAttribute(unit, 3);
    apuCreateAttribute(unit, 9);
    apuCreateAttribute(unit, 7);
    // With the order check on, each attribute can go only after every heavier one.
    EXPECT_EQ(apuSerializeAttribute(m_context, unit, 3, 1, 1), 0);
    // Attribute 9, with weight 23, still has to wait for attribute 7, with weight 24.
    EXPECT_EQ(apuSerializeAttribute(m_context, unit, 9, 1, 1), 0);
    EXPECT_EQ(apuSerializeAttribute(m_context, unit, 7, 1, 1), 1);
    // Writing 7 is not enough for the base header, since 9 is also heavier and still unwritten.
    EXPECT_EQ(apuSerializeAttribute(m_context, unit, 3, 1, 1), 0);
    EXPECT_EQ(apuSerializeAttribute(m_context, unit, 9, 1, 1), 1);
    EXPECT_EQ(apuSerializeAttribute(m_context, unit, 3, 1, 1), 1);
    apuFree(unit);
}

TEST_F(ApuTest, CopyHasItsOwnAttributesAndBuffer)
{
    apu_t* unit = apuAlloc(6);
    apuInsertPayload(unit, 6, 0, 8);
    *reinterpret_cast<int*>(apuCreateAttribute(unit, 7)) = 5;
    apu_t* copy = apuCopy(unit);
    ASSERT_NE(copy, nullptr);
    // A copy is a new unit with a later number, so it must be freed separately from the original.
    EXPECT_GT(copy->number, unit->number);
    EXPECT_NE(copy->buffer, unit->buffer);
    EXPECT_EQ(apuGetLength(copy), 8u);
    EXPECT_EQ(*reinterpret_cast<int*>(apuGetAttribute(copy, 7)), 5);
    // The handles differ because copyValue allocates a new integer, while the value 5 is the same.
    EXPECT_NE(apuGetAttribute(copy, 7), apuGetAttribute(unit, 7));
    EXPECT_EQ(copy->serializationMask, unit->serializationMask);
    EXPECT_TRUE(apuIsWritable(unit)) << "a copy does not share the buffer";
    apuFree(unit);
    apuFree(copy);
}

TEST_F(ApuTest, DeserializedAttributeIsSetAndNotWrittenAgain)
{
    const char bytes[] = "payload";
    // sizeof counts the terminating zero, so the packet is 8 bytes long.
    VessaTesting::FakeNativePacket packet{sizeof(bytes), 0, bytes};
    apu_t* unit = apuFromNative(&packet);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(apuGetBaseLayer(unit), 6u);
    EXPECT_EQ(apuGetLength(unit), sizeof(bytes));
    uint64_t value = 0;
    EXPECT_EQ(apuDeserializeAttribute(m_context, unit, 11, 0, &value), 1);
    EXPECT_EQ(*reinterpret_cast<int*>(value), 42);
    EXPECT_EQ(apuDeserializeAttribute(m_context, unit, 11, 0, &value), 0) << "already set";
    // An attribute read from the packet counts as already present there, so it is refused even
    // with the order check off.
    EXPECT_EQ(apuSerializeAttribute(m_context, unit, 11, 0, 0), 0) << "came from the packet";
    EXPECT_EQ(apuFromNative(nullptr), nullptr);
    apuFree(unit);
}

TEST_F(ApuTest, RegistrationRefusesTakenIdsAndWeightClashes)
{
    apuAttributeDefinition_t clash = ATTRIBUTE(0, "clash", 1, 24);
    // Slot 7 already belongs to vessaep_header, which also has the weight 24 of the new
    // definition.
    EXPECT_EQ(registerApuAttribute(7, &clash), 3);
    EXPECT_TRUE(m_log.contains("attempting to register attribute 'clash' when attribute 'vessaep_header'"));
    // Id 12 lies outside the 12 entries, 0 to 11, of the fixture's catalogue.
    EXPECT_EQ(registerApuAttribute(12, &clash), 3);
}

TEST(ApuModule, StartWithoutABufferServiceFails)
{
    VessaTesting::LogCapture log;
    ASSERT_EQ(apiRegistryCreateEmpty(), 0);
    // The API is declared but gets no provider, so the module's start finds no buffer service and
    // returns 3.
    ASSERT_EQ(registerApi(API_NPU, "npu_api", 1, select_npu_api), 0);
    module_api_t module{"module_apu"};
    EXPECT_EQ(init_module_apu(&module), 3);
    EXPECT_EQ(deleteApiProviders(), 0);
}

TEST(ApuModule, IncompleteDefinitionFailsTheStart)
{
    VessaTesting::LogCapture log;
    ASSERT_EQ(apiRegistryCreateEmpty(), 0);
    ASSERT_EQ(registerApi(API_NPU, "npu_api", 1, select_npu_api), 0);
    ASSERT_EQ(registerApiProvider(API_NPU, "fake_npu", fakeNpuProvider(), nullptr), 0);
    apuAttributeDefinition_t broken = ATTRIBUTE(3, "ipq_base_header", 1, 1);
    // The definition says that it is serializable, but it has no function to write it, so the
    // module refuses to start.
    broken.serialize = nullptr;
    static const apuAttributeDefinition_t* catalogue[4] = {};
    catalogue[3] = &broken;
    apuSetAttributeCatalogue(catalogue, 4);
    module_api_t module{"module_apu"};
    EXPECT_EQ(init_module_apu(&module), 3);
    // The catalogue points to broken, a local of this test, so it must be detached before the test
    // returns.
    apuSetAttributeCatalogue(nullptr, 0);
    EXPECT_EQ(deleteApiProviders(), 0);
}

} // namespace
