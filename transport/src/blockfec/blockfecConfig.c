/* The block FEC feature's configuration and statistics nodes: the global target loss rate and
 * operating mode, and the same two for one flow's encoder. */
#include "transport/src/blockfec/blockfecFeature.h"

#include "transport/src/log/logApi.h"

#define BLOG(level, ...) logApiPrintf(BLOCKFEC_CATEGORY, level, __VA_ARGS__)

enum { NODE_TLR = 1, NODE_OPERATING_MODE = 2 };

static uint32_t readU32(tkeyTnode_t* leaf)
{
    tkeyValue_t v = {0, 0};
    tkeyReadValue(leaf, TKEY_U32, &v);
    return (uint32_t)v.value;
}

static void writeU32(tkeyTnode_t* leaf, uint32_t value)
{
    tkeyValue_t v = {value, 4};
    tkeyWriteValue(leaf, TKEY_U32, &v);
}

/* 1 when the value may be stored under the node, else logged and 0. */
static int inRange(uint8_t id, uint32_t value)
{
    if (id == NODE_TLR && (value < BLOCKFEC_MIN_TLR || value > BLOCKFEC_MAX_TLR)) {
        BLOG(2, "vessaQ tlr validation failed %d\n", (int)value);
        return 0;
    }
    if (id == NODE_OPERATING_MODE && (value < 1 || value > 3)) {
        BLOG(2, "vessaQ operating_mode validation failed %d\n", (int)value);
        return 0;
    }
    return 1;
}

static int getGlobal(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        if (leaf->mnode->key == NODE_TLR) {
            writeU32(leaf, get_global_tlr());
            logApiPrintf(16, 5, "vessaQ get tlr: %u/0x%04X\n", (unsigned)get_global_tlr(), (unsigned)get_global_tlr());
        } else if (leaf->mnode->key == NODE_OPERATING_MODE) {
            writeU32(leaf, get_global_fecOperatingMode());
            logApiPrintf(16, 5, "vessaQ get operating mode: %u/0x%08X\n", (unsigned)get_global_fecOperatingMode(),
                         (unsigned)get_global_fecOperatingMode());
        } else {
            BLOG(3, "%s: Unhandled setting %u\n", __func__, (unsigned)leaf->mnode->key);
            return 0;
        }
    }
    return 1;
}

static int validateGlobal(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        uint8_t id = leaf->mnode->key;
        if (id != NODE_TLR && id != NODE_OPERATING_MODE) {
            BLOG(3, "%s: Unhandled setting %u\n", __func__, (unsigned)id);
            return 0;
        }
        if (!inRange(id, readU32(leaf))) {
            return 0;
        }
    }
    return 1;
}

static int setGlobal(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        uint32_t value = readU32(leaf);
        if (leaf->mnode->key == NODE_OPERATING_MODE) {
            set_global_fecOperatingMode(value);
            BLOG(5, "set global vessaQ operating mode: %u\n", (unsigned)value);
        } else if (leaf->mnode->key == NODE_TLR) {
            set_global_tlr(value);
            BLOG(5, "set global vessaQ tlr : %u\n", (unsigned)value);
        } else {
            BLOG(3, "%s: global Unhandled setting %u\n", __func__, (unsigned)leaf->mnode->key);
        }
    }
    return 1;
}

static fecEncoder_t* flowEncoder(void* argument)
{
    const dtreeContext_t* context = argument;
    const featureInstance_t* instance = context != NULL ? context->featureInstance : NULL;
    const blockfecInstance_t* fec = instance != NULL ? instance->data : NULL;
    return fec != NULL ? fec->encoder : NULL;
}

static int getFlow(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    fecEncoder_t* encoder = flowEncoder(argument);
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        if (encoder != NULL && leaf->mnode->key == NODE_OPERATING_MODE) {
            writeU32(leaf, encoder->operatingMode);
            BLOG(5, "get vessaQ operating mode : %u\n", (unsigned)encoder->operatingMode);
        } else if (encoder != NULL && leaf->mnode->key == NODE_TLR) {
            writeU32(leaf, encoder->tlr);
            BLOG(5, "get vessaQ tlr : %u\n", (unsigned)encoder->tlr);
        } else {
            BLOG(3, "Unhandled flow setting %u\n", (unsigned)leaf->mnode->key);
        }
    }
    return 1;
}

static int validateFlow(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        uint8_t id = leaf->mnode->key;
        if (id != NODE_TLR && id != NODE_OPERATING_MODE) {
            BLOG(3, "%s: blockfec Unhandled setting %u\n", __func__, (unsigned)id);
        } else if (!inRange(id, readU32(leaf))) {
            return 0;
        }
    }
    return 1;
}

static int setFlow(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    fecEncoder_t* encoder = flowEncoder(argument);
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        uint32_t value = readU32(leaf);
        if (encoder != NULL && leaf->mnode->key == NODE_OPERATING_MODE) {
            encoder->operatingMode = value;
            BLOG(4, "set vessaQ operating mode: %u\n", (unsigned)value);
        } else if (encoder != NULL && leaf->mnode->key == NODE_TLR) {
            encoder->tlr = value;
            BLOG(5, "set vessaQ tlr : %u\n", (unsigned)value);
        } else {
            BLOG(3, "%s: blockfec Unhandled setting %u\n", __func__, (unsigned)leaf->mnode->key);
        }
    }
    return 1;
}

static int getStats(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        BLOG(3, "%s: Unhandled stats %u\n", __func__, (unsigned)leaf->mnode->key);
    }
    return 1;
}

static const dtreeHandlers_t s_global = {getGlobal, validateGlobal, setGlobal};
static const dtreeHandlers_t s_flow = {getFlow, validateFlow, setFlow};
static const dtreeHandlers_t s_stats = {getStats, NULL, NULL};

int blockFecRegisterGlobalConfig(void)
{
    dtreeRegisterMetaData(&dtreeGcfgBlockfec[0], &s_global);
    return 0;
}

int blockFecRegisterFlowConfig(void)
{
    dtreeRegisterMetaData(&dtreeFcfgBlockfec[0], &s_flow);
    return 0;
}

int blockFecRegisterGlobalStats(void)
{
    dtreeRegisterMetaData(&dtreeGstatsBlockfec[0], &s_stats);
    return 0;
}

int blockFecRegisterFlowStats(void)
{
    dtreeRegisterMetaData(&dtreeFstatsBlockfec[0], &s_stats);
    return 0;
}
