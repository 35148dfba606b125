#include "transport/src/dtree/dtree.h"
#include "transport/tests/testing/GlobalSetting.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace {

class DtreeTest : public VessaTesting::TransportTest {
protected:
    void TearDown() override
    {
        for (tkeyMnode_t* node : {&dtreeGcfgVessaep[0], &dtreeFcfgTest[1], &dtreeGcfgTest[0]}) {
            dtreeRegisterMetaData(node, nullptr);
        }
        dtreeSetFeatureLookup(nullptr);
        TransportTest::TearDown();
    }

    std::string keyOf(const tkeyMnode_t& node)
    {
        char text[TKEY_TEXT_BYTES] = {};
        return tkeyFkeyToString(node.fullKey, node.depth, text, sizeof(text));
    }
};

TEST_F(DtreeTest, ModuleRegistersEveryTableWithItsKeys)
{
    EXPECT_EQ(keyOf(dtreeGcfgVessaep[2]), "1.1.2");
    EXPECT_EQ(keyOf(dtreeFcfgCore[1]), "2.0.0");
    EXPECT_EQ(keyOf(dtreeGcfgTest[4]), "1.62.2.21.24");
    EXPECT_EQ(keyOf(dtreeGcfgTest[7]), "1.62.3");
    EXPECT_EQ(keyOf(dtreeFstatsNetmon[1]), "4.2.1");
    EXPECT_EQ(keyOf(dtreeGstatsTest[1]), "3.62.0");
}

struct ConstructorCase {
    const char* name;
    uint32_t kind;
    uint32_t operation;
    int expected;
};

// Test names carry the case name; the listing shows nothing more.
void PrintTo(const ConstructorCase& c, std::ostream* os)
{
    *os << c.name;
}

class DtreeConstructorTest : public DtreeTest, public ::testing::WithParamInterface<ConstructorCase> {};

TEST_P(DtreeConstructorTest, KindAndOperationAreChecked)
{
    dtreeContext_t context;
    EXPECT_EQ(dtreeConstructor(&context, GetParam().kind, GetParam().operation), GetParam().expected);
    if (GetParam().expected == 0) {
        EXPECT_EQ(context.statistics, GetParam().kind >= 3 ? 1u : 0u);
        EXPECT_EQ(context.scope, (GetParam().kind % 2 == 0) ? 1u : 0u);
        dtreeDestructor(&context);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DtreeConstructorTest,
                         ::testing::Values(ConstructorCase{"globalGet", 1, 0, 0}, ConstructorCase{"flowSet", 2, 1, 0},
                                           ConstructorCase{"globalStatsGet", 3, 0, 0},
                                           ConstructorCase{"globalStatsSet", 3, 1, 7},
                                           ConstructorCase{"flowStatsSet", 4, 1, 7},
                                           ConstructorCase{"kindZero", 0, 0, 7}, ConstructorCase{"kindFive", 5, 0, 7},
                                           ConstructorCase{"operationTwo", 1, 2, 7}),
                         [](const ::testing::TestParamInfo<ConstructorCase>& info) { return info.param.name; });

TEST_F(DtreeTest, OperationsOfTheOtherKindAreRefused)
{
    dtreeContext_t get;
    ASSERT_EQ(dtreeConstructor(&get, DTREE_GLOBAL_CONFIG, DTREE_GET), 0);
    EXPECT_EQ(dtreeAddSetU32Value(&get, &dtreeGcfgVessaep[2], 1400), 7);
    EXPECT_EQ(get.transaction.head, nullptr);
    EXPECT_EQ(dtreeApply(&get), 7);
    EXPECT_EQ(dtreeCheck(&get), 7);
    dtreeDestructor(&get);

    dtreeContext_t set;
    ASSERT_EQ(dtreeConstructor(&set, DTREE_GLOBAL_CONFIG, DTREE_SET), 0);
    EXPECT_EQ(dtreeAddGetU32Node(&set, &dtreeGcfgVessaep[2]), 7);
    EXPECT_EQ(dtreeFetch(&set), 7);
    dtreeDestructor(&set);
}

// The global settings of a pretend feature, applied by set handlers as a feature's would be.
uint32_t g_mtu = 1500;
uint32_t g_ccTune = 3;
std::vector<std::string> g_calls;

int getVessaep(tkeyTnode_t* branch, tkeyTransaction_t*, void*)
{
    g_calls.push_back("get");
    for (tkeyTnode_t* leaf = tkeyTnodeGetNextLeaf(branch, nullptr); leaf; leaf = tkeyTnodeGetNextLeaf(branch, leaf)) {
        tkeyValue_t v{leaf->mnode->key == 2 ? g_mtu : g_ccTune, 4};
        tkeyWriteValue(leaf, TKEY_U32, &v);
    }
    return 1;
}

int validateVessaep(tkeyTnode_t* branch, tkeyTransaction_t*, void*)
{
    g_calls.push_back("validate");
    for (tkeyTnode_t* leaf = tkeyTnodeGetNextLeaf(branch, nullptr); leaf; leaf = tkeyTnodeGetNextLeaf(branch, leaf)) {
        tkeyValue_t v{};
        if (tkeyReadValue(leaf, TKEY_U32, &v) != 0 || (leaf->mnode->key == 2 && (v.value < 576 || v.value > 9000))) {
            return 0;
        }
    }
    return 1;
}

int setVessaep(tkeyTnode_t* branch, tkeyTransaction_t*, void*)
{
    g_calls.push_back("set");
    for (tkeyTnode_t* leaf = tkeyTnodeGetNextLeaf(branch, nullptr); leaf; leaf = tkeyTnodeGetNextLeaf(branch, leaf)) {
        tkeyValue_t v{};
        tkeyReadValue(leaf, TKEY_U32, &v);
        (leaf->mnode->key == 2 ? g_mtu : g_ccTune) = static_cast<uint32_t>(v.value);
    }
    return 1;
}

const dtreeHandlers_t kVessaepHandlers = {getVessaep, validateVessaep, setVessaep};

bool setMtu(uint32_t mtu)
{
    return VessaTesting::setGlobalU32(&dtreeGcfgVessaep[2], mtu);
}

TEST_F(DtreeTest, SettingOneLeafChangesOnlyThatValue)
{
    dtreeRegisterMetaData(&dtreeGcfgVessaep[0], &kVessaepHandlers);
    g_mtu = 1500;
    g_ccTune = 3;
    g_calls.clear();
    EXPECT_TRUE(setMtu(1400));
    EXPECT_EQ(g_mtu, 1400u);
    EXPECT_EQ(g_ccTune, 3u);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"validate", "set"}));

    g_calls.clear();
    EXPECT_FALSE(setMtu(100)) << "a refused value stops before anything is applied";
    EXPECT_EQ(g_mtu, 1400u);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"validate"}));
}

TEST_F(DtreeTest, FetchFillsEveryRequestedLeaf)
{
    dtreeRegisterMetaData(&dtreeGcfgVessaep[0], &kVessaepHandlers);
    g_mtu = 1300;
    g_ccTune = 2;
    dtreeContext_t context;
    ASSERT_EQ(dtreeConstructor(&context, DTREE_GLOBAL_CONFIG, DTREE_GET), 0);
    ASSERT_EQ(dtreeAddGetBranchNode(&context, &dtreeGcfgVessaep[0]), 0);
    uint32_t mtu = 0;
    EXPECT_EQ(dtreeFindU32Value(&context, &dtreeGcfgVessaep[2], &mtu), 1) << "requested, not filled yet";
    EXPECT_EQ(dtreeFetch(&context), 1);
    uint32_t tune = 0;
    EXPECT_EQ(dtreeFindU32Value(&context, &dtreeGcfgVessaep[2], &mtu), 0);
    EXPECT_EQ(dtreeFindU32Value(&context, &dtreeGcfgVessaep[1], &tune), 0);
    EXPECT_EQ(mtu, 1300u);
    EXPECT_EQ(tune, 2u);
    openCategory(TKEY_CATEGORY);
    dtreeDataDump(&context);
    EXPECT_TRUE(m_log.contains("config data dump: Global/Get category id 1"));
    EXPECT_TRUE(m_log.contains("(gcfg_vessaep_Mtu, uint32_t) = 1300/0x514"));
    dtreeDestructor(&context);
}

const void* g_seenInstance = reinterpret_cast<const void*>(1);
int recordInstance(tkeyTnode_t*, tkeyTransaction_t*, void* argument)
{
    g_seenInstance = static_cast<dtreeContext_t*>(argument)->featureInstance;
    return 1;
}

TEST_F(DtreeTest, FlowFeatureMissingFromThePipelineRunsWithoutInstance)
{
    static const dtreeHandlers_t handlers = {nullptr, recordInstance, recordInstance};
    dtreeRegisterMetaData(&dtreeFcfgTest[1], &handlers);
    static const dtreeFeatureLookup_t lookup = {[](void*, uint8_t, const void** featureClass) -> void* {
                                                    *featureClass = nullptr;
                                                    return nullptr;
                                                },
                                                nullptr};
    dtreeSetFeatureLookup(&lookup);
    dtreeContext_t context;
    ASSERT_EQ(dtreeConstructor(&context, DTREE_FLOW_CONFIG, DTREE_SET), 0);
    int flow = 0;
    context.flow = &flow;
    ASSERT_EQ(dtreeAddSetU32Value(&context, &dtreeFcfgTest[4], 9), 0);
    EXPECT_EQ(dtreeCheck(&context), 1);
    EXPECT_EQ(g_seenInstance, nullptr);
    dtreeDestructor(&context);
}

TEST_F(DtreeTest, TypedSettersAndFindersRoundTrip)
{
    dtreeContext_t context;
    ASSERT_EQ(dtreeConstructor(&context, DTREE_GLOBAL_CONFIG, DTREE_SET), 0);
    const uint8_t blob[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(dtreeAddSetU16Value(&context, &dtreeGcfgTest[7], 65000), 0);
    EXPECT_EQ(dtreeAddSetI8Value(&context, &dtreeGcfgTest[4], -5), 0);
    EXPECT_EQ(dtreeAddSetU8Value(&context, &dtreeGcfgTest[5], 200), 0);
    EXPECT_EQ(dtreeAddSetExternalData(&context, &dtreeGcfgTest[6], blob, sizeof(blob)), 0);
    EXPECT_EQ(dtreeAddSetU8Value(&context, &dtreeGcfgTest[7], 1), 7) << "wrong type";
    uint16_t u16 = 0;
    int8_t i8 = 0;
    uint8_t u8 = 0;
    const void* data = nullptr;
    uint64_t length = 0;
    EXPECT_EQ(dtreeFindU16Value(&context, &dtreeGcfgTest[7], &u16), 0);
    EXPECT_EQ(dtreeFindI8Value(&context, &dtreeGcfgTest[4], &i8), 0);
    EXPECT_EQ(dtreeFindU8Value(&context, &dtreeGcfgTest[5], &u8), 0);
    EXPECT_EQ(dtreeFindExternalData(&context, &dtreeGcfgTest[6], &data, &length), 0);
    EXPECT_EQ(u16, 65000);
    EXPECT_EQ(i8, -5);
    EXPECT_EQ(u8, 200);
    ASSERT_EQ(length, 6u) << "the setting keeps 6 bytes";
    EXPECT_EQ(static_cast<const uint8_t*>(data)[5], 6);
    dtreeDestructor(&context);
}

} // namespace
