#include "transport/src/dtree/dtree.h"
#include "transport/src/log/logApi.h"
#include "transport/src/pipeline/pipeline.h"
#include "transport/src/vessaep/vessaepFeature.h"

#include <stddef.h>

#define CLOG(level, ...) logApiPrintf(VESSAEP_CATEGORY, level, __VA_ARGS__)

enum { LEAF_CC_TUNE_MODE = 1, LEAF_MTU = 2 };

static uint32_t readU32(const tkeyTnode_t* leaf)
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

/* A segment size the endpoint can cut units to: at least the smallest datagram every path carries,
 * at most the largest it sends. */
static int mtuInRange(uint32_t mtu)
{
    return mtu >= VESSAEP_MTU_MIN && mtu <= VESSAEP_MTU_MAX;
}

static vessaepContext_t* flowEndpoint(void* argument)
{
    const dtreeContext_t* context = (const dtreeContext_t*)argument;
    const featureInstance_t* instance = context != NULL ? (const featureInstance_t*)context->featureInstance : NULL;
    vessaepInstance_t* data = instance != NULL ? (vessaepInstance_t*)instance->data : NULL;
    return data != NULL ? &data->endpoint : NULL;
}

/* ---- global ---- */

static int globalGet(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        uint32_t value;
        if (leaf->mnode->key == LEAF_CC_TUNE_MODE) {
            value = getvessaepCcTuneMode(NULL);
            CLOG(5, "get ccTuneMode: %u/0x%02X %u\n", value, value, value);
        } else if (leaf->mnode->key == LEAF_MTU) {
            value = getvessaepMtu(NULL);
            CLOG(5, "get mtu: %u/0x%02X %u\n", value, value, value);
        } else {
            CLOG(3, "%s: Unhandled setting %u\n", "vessaepGlobalConfigGet", (unsigned)leaf->mnode->key);
            return 0;
        }
        writeU32(leaf, value);
    }
    return 1;
}

static int globalValidate(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        uint32_t value = readU32(leaf);
        if (leaf->mnode->key == LEAF_CC_TUNE_MODE) {
            if (value >= 3) {
                CLOG(2, "CCTUNE validation failed %d\n", (int)value);
                return 0;
            }
        } else if (leaf->mnode->key == LEAF_MTU) {
            if (!mtuInRange(value)) {
                CLOG(2, "mtu validation failed %d\n", (int)value);
                return 0;
            }
        } else {
            CLOG(3, "%s: Unhandled setting %u\n", "vessaepGlobalConfigValidate", (unsigned)leaf->mnode->key);
            return 0;
        }
    }
    return 1;
}

static int globalSet(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        uint32_t value = readU32(leaf);
        if (leaf->mnode->key == LEAF_CC_TUNE_MODE) {
            setvessaepCcTuneMode(value);
            CLOG(5, "set global VessaUDP CC Mode : %u\n", value);
        } else if (leaf->mnode->key == LEAF_MTU) {
            setvessaepMtu(value);
            CLOG(5, "set global VessaUDP MTU : %u\n", value);
        } else {
            CLOG(3, "%s: Unhandled setting %u\n", "vessaepGlobalConfigSet", (unsigned)leaf->mnode->key);
            return 0;
        }
    }
    return 1;
}

/* ---- flow ---- */

static int flowGet(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    vessaepContext_t* endpoint = flowEndpoint(argument);
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        if (leaf->mnode->key == LEAF_CC_TUNE_MODE) {
            uint32_t mode = endpoint != NULL ? endpoint->ccTuneMode : getvessaepCcTuneMode(NULL);
            writeU32(leaf, mode);
            CLOG(5, "get ccTuneMode: %u/0x%02X\n", mode, mode);
        } else if (leaf->mnode->key == LEAF_MTU) {
            uint32_t mss = endpoint != NULL ? endpoint->egressMss : getvessaepMtu(NULL);
            writeU32(leaf, mss);
            mss = endpoint != NULL ? endpoint->ingressMss : mss;
            writeU32(leaf, mss);
            CLOG(5, "get mtu: %u/0x%02X\n", mss, mss);
        } else {
            CLOG(3, "%s: Unhandled flow setting %u\n", "vessaepFlowConfigGet", (unsigned)leaf->mnode->key);
            return 0;
        }
    }
    return 1;
}

static int flowValidate(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        uint32_t value = readU32(leaf);
        if (leaf->mnode->key == LEAF_MTU) {
            /* A segment size of 0 would cut a unit into pieces forever. */
            if (!mtuInRange(value)) {
                CLOG(2, "MTU %u/0x%08X out of range\n", value, value);
                return 0;
            }
        } else if (leaf->mnode->key == LEAF_CC_TUNE_MODE) {
            if (value >= 3) {
                CLOG(2, "CCTUNE %u/0x%08X out of range\n", value, value);
                return 0;
            }
        } else {
            CLOG(3, "%s: Unhandled flow setting %u\n", "vessaepFlowConfigValidate", (unsigned)leaf->mnode->key);
        }
    }
    return 1;
}

static int flowSet(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    vessaepContext_t* endpoint = flowEndpoint(argument);
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        uint32_t value = readU32(leaf);
        if (endpoint == NULL) {
            continue;
        }
        if (leaf->mnode->key == LEAF_MTU) {
            endpoint->egressMss = endpoint->ingressMss = value;
        } else if (leaf->mnode->key == LEAF_CC_TUNE_MODE) {
            endpoint->ccTuneMode = (uint8_t)value;
        } else {
            CLOG(4, "%s: Unhandled flow setting %u\n", "vessaepFlowConfigSet", (unsigned)leaf->mnode->key);
        }
    }
    return 1;
}

/* ---- statistics: the branches have no leaves ---- */

static int statsGet(tkeyTnode_t* branch, const char* operation, int result)
{
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        CLOG(3, "%s: Unhandled stats %u\n", operation, (unsigned)leaf->mnode->key);
        return result;
    }
    return 1;
}

static int globalStatsGet(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    return statsGet(branch, "vessaepGlobalStatsGet", 0);
}

static int flowStatsGet(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    return statsGet(branch, "vessaepFlowStatsGet", 1);
}

void vessaEpRegisterGlobalConfig(void)
{
    static const dtreeHandlers_t handlers = {globalGet, globalValidate, globalSet};
    dtreeRegisterMetaData(&dtreeGcfgVessaep[0], &handlers);
}

void vessaEpRegisterFlowConfig(void)
{
    static const dtreeHandlers_t handlers = {flowGet, flowValidate, flowSet};
    dtreeRegisterMetaData(&dtreeFcfgVessaep[0], &handlers);
}

void vessaEpRegisterGlobalStats(void)
{
    static const dtreeHandlers_t handlers = {globalStatsGet, NULL, NULL};
    dtreeRegisterMetaData(&dtreeGstatsVessaep[0], &handlers);
}

void vessaEpRegisterFlowStats(void)
{
    static const dtreeHandlers_t handlers = {flowStatsGet, NULL, NULL};
    dtreeRegisterMetaData(&dtreeFstatsVessaep[0], &handlers);
}
