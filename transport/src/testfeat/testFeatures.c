#include "transport/src/testfeat/testFeatures.h"

#include "transport/src/core/coreServices.h"
#include "transport/src/ipq/controlChannel.h"
#include "transport/src/ipq/featureHandshake.h"
#include "transport/src/ipq/serviceMessage.h"
#include "transport/src/log/logApi.h"
#include "transport/src/timer/timerService.h"

#include <stdbool.h>
#include <stdio.h>
#include <string.h>

#define TLOG(level, ...) logApiPrintf(TESTFEAT_CATEGORY, level, __VA_ARGS__)

static testGlobalSettings_t s_global = {120, 0x112233, 1, {0, 1, 2, 3, 4, 5}, (int8_t)0xFF};
static uint32_t s_globalStats[TESTFEAT_STATS_BYTES / 4];

const testGlobalSettings_t* testFeatureGlobalSettings(void)
{
    return &s_global;
}

static const char* nameOf(eventContext_t* context)
{
    return context->current->featureClass->name != NULL ? context->current->featureClass->name : "test";
}

/* test1's timers live in a group of its class, made and removed with the class. */
static group_t* s_classGroup;

static bool isTest2(eventContext_t* context)
{
    return context->current->featureClass->publicId == FEATURE_ID_TEST2;
}

static void* construct(eventContext_t* context)
{
    testInstance_t* instance = boostrapped_osif.core_malloc(sizeof(*instance));
    if (instance == NULL) {
        return NULL;
    }
    memset(instance, 0, sizeof(*instance));
    if (isTest2(context)) {
        instance->group = pipelineCreateTimerGroup(context, TIMER_UNIT_MILLISECONDS);
        instance->timer = pipelineCreateTimer(context, instance->group, 0);
    } else {
        instance->timer = pipelineCreateTimer(context, s_classGroup, 0);
    }
    return instance;
}

static void destruct(eventContext_t* context)
{
    testInstance_t* instance = context->current->data;
    if (instance != NULL) {
        if (instance->group != NULL) {
            // The group takes its timer with it.
            pipelineDestroyTimerGroup(context, instance->group);
        } else if (instance->timer != NULL) {
            pipelineDestroyTimer(context, instance->timer);
        }
    }
    boostrapped_osif.core_free(instance);
    context->current->data = NULL;
}

static bool oddRandom(void)
{
    return boostrapped_osif.core_rand != NULL && (boostrapped_osif.core_rand() & 1u) != 0;
}

/* test2 holds the disconnect cleanup back for a random while: a feature that is slow to drain. */
static int disconnect(eventContext_t* context, void* input, void* output)
{
    (void)output;
    uint8_t* status = input;
    testInstance_t* instance = context->current->data;
    if (!isTest2(context) || instance == NULL || status == NULL || *status != 0 || !oddRandom()) {
        return 1;
    }
    pipelineArmTimer(context, instance->timer, FLOW_EGRESS, 1, 0, 0);
    return featureWaitForDisconnectCleanup(context, status, 10);
}

static int timer(eventContext_t* context, void* input, void* output)
{
    (void)output;
    testInstance_t* instance = context->current->data;
    if (!isTest2(context) || instance == NULL || input != instance->timer) {
        return 1;
    }
    if (oddRandom()) {
        TLOG(5, "flow %p, DEBUG_DEBUG_DEBUG extending the delay for cleanup...\n", (void*)context->flow);
        pipelineArmTimer(context, instance->timer, FLOW_EGRESS, 20, 0, 0);
    } else {
        featureContinueDisconnectCleanup(context);
    }
    return 1;
}

static int egress(eventContext_t* context, apu_t* unit)
{
    TLOG(6, "flow %p, --> %s for feature %s.\n", (void*)context->flow, "EGRESS", nameOf(context));
    pipelineAdvanceApuEgress(context, unit);
    return 1;
}

static int ingress(eventContext_t* context, apu_t* unit)
{
    TLOG(6, "flow %p, --> %s for feature %s.\n", (void*)context->flow, "INGRESS", nameOf(context));
    if (context->current->featureClass->publicId == FEATURE_ID_TEST2 &&
        !pipelineCanAdvanceBeyondCurrent(context, FLOW_INGRESS)) {
        /* Reported only: the unit is queued at the next feature, which holds it as it would any. */
        TLOG(4, "flow %p, --> INGRESS pipeline IS blocked after feature %s\n", (void*)context->flow, nameOf(context));
    }
    pipelineAdvanceApuIngress(context, unit);
    return 1;
}

static int ioctl(eventContext_t* context, void* input, void* output)
{
    (void)context;
    (void)input;
    featureIoctl_t* query = output;
    if (query != NULL && query->id == FEATURE_IOCTL_MTU) {
        query->value += TESTFEAT_HEADER_OVERHEAD;
    }
    return 1;
}

/* ---- handshake block ---- */

static const uint8_t s_handshakeBlock[TESTFEAT_HANDSHAKE_BYTES] = {0x12, 0x34, 0x56, 0x78, 0xAB, 0xCD, 0xA5};

int testFeatureHandshakeHook(eventContext_t* context, void* remote, void* local)
{
    if (local != NULL) {
        featureHandshakeInsert(context, local, s_handshakeBlock, sizeof(s_handshakeBlock));
    }
    if (remote == NULL) {
        return 1;
    }
    featureHandshakeNode_t* node = NULL;
    unsigned number = (unsigned)context->current->featureClass->number;
    if (!featureHandshakeExtract(context, remote, &node) || node == NULL) {
        TLOG(2, "flow %p handshake subheader %u NOT found\n", (void*)context->flow, number);
    } else if (node->dataLength < TESTFEAT_HANDSHAKE_BYTES || node->data == NULL) {
        TLOG(2, "flow %p handshake subheader %u length %u < %u\n", (void*)context->flow, number,
             (unsigned)node->dataLength, (unsigned)TESTFEAT_HANDSHAKE_BYTES);
    } else {
        const uint8_t* d = node->data;
        TLOG(5, "flow %p subheader %u %u-%u/%u %u bytes %08X %04X %02X\n", (void*)context->flow, number,
             (unsigned)node->minVersion, (unsigned)node->maxVersion, (unsigned)node->negotiatedVersion,
             (unsigned)node->dataLength, (unsigned)((uint32_t)d[0] << 24 | (uint32_t)d[1] << 16 | d[2] << 8 | d[3]),
             (unsigned)(d[4] << 8 | d[5]), (unsigned)d[6]);
    }
    return 1;
}

/* ---- service report block ---- */

static uint64_t writeBlock(eventContext_t* context, ipq_service_message_t* message, serviceRequest_t* request,
                           uint8_t* destination)
{
    (void)context;
    (void)message;
    static const uint8_t pattern[4] = {0xFE, 0xED, 0xAB, 0xBA};
    for (unsigned i = 0; i < TESTFEAT_SERVICE_BYTES; ++i) {
        destination[i] = pattern[i % 4];
    }
    destination[0] = (uint8_t)request->identifier;
    return TESTFEAT_SERVICE_BYTES;
}

static int readBlock(eventContext_t* context, ipq_service_message_t* message, serviceRequest_t* request,
                     const uint8_t* body)
{
    (void)message;
    TLOG(5, "flow %p, feature %s: reading SERVICE_REPORT block for feature %hu\n", (void*)context->flow,
         nameOf(context), (unsigned short)request->identifier);
    for (uint64_t row = 0; row < request->bodyLength; row += 16) {
        char hex[16 * 3 + 1] = "";
        char text[17] = "";
        for (uint64_t i = 0; i < 16 && row + i < request->bodyLength; ++i) {
            uint8_t b = body[row + i];
            snprintf(hex + 3 * i, 4, "%02X ", b);
            text[i] = (char)(b >= 0x20 && b < 0x7F ? b : '.');
        }
        TLOG(6, "%04X: %-48s %s\n", (unsigned)row, hex, text);
    }
    return 0;
}

int testFeatureServiceHook(eventContext_t* context, void* received, void* building)
{
    serviceRequest_t request = {SERVICE_REPORT,
                                context->current->featureClass->publicId,
                                0,
                                TESTFEAT_SERVICE_BYTES,
                                writeBlock,
                                readBlock,
                                NULL,
                                NULL};
    ipq_service_message_t* outgoing = building;
    ipq_service_message_t* incoming = received;
    if (outgoing != NULL && outgoing->type == SERVICE_REPORT) {
        serviceMessagePrepareRequest(context, outgoing, &request);
    }
    if (incoming != NULL && incoming->type == SERVICE_REPORT) {
        serviceMessageMatchRequest(context, incoming, &request);
    }
    return 1;
}

/* ---- configuration ---- */

typedef struct leafValue {
    tkeyValue_t value;
    int present;
} leafValue_t;

static leafValue_t readLeaf(tkeyTnode_t* leaf)
{
    leafValue_t v = {{0, 0}, 0};
    v.present = tkeyReadValue(leaf, leaf->mnode->type, &v.value) == 0;
    return v;
}

/* The limit a value must stay below, 0 for none; every leaf of the test trees. */
static uint64_t limitOf(const tkeyMnode_t* node)
{
    if (node == &dtreeGcfgTest[7]) {
        return 501;
    }
    if (node == &dtreeGcfgTest[2] || node == &dtreeGcfgTest[4]) {
        return 11;
    }
    if (node == &dtreeFcfgTest[5]) {
        return 21;
    }
    return 0;
}

static bool validLeaf(tkeyTnode_t* leaf, const char* handler)
{
    leafValue_t v = readLeaf(leaf);
    TLOG(5, "%s, Leaf: %s, %s\n", handler, leaf->mnode->name, tkeyTypeStrings[leaf->mnode->type]);
    if (!v.present) {
        return true;
    }
    uint64_t limit = limitOf(leaf->mnode);
    int64_t signedValue = leaf->mnode->type == TKEY_I8 ? (int64_t)(int8_t)v.value.value : (int64_t)v.value.value;
    if (limit != 0 && (signedValue < 0 ? 0 : (uint64_t)signedValue) >= limit) {
        TLOG(3, " %s %u/0x%04X out of range\n", leaf->mnode->name, (unsigned)v.value.value, (unsigned)v.value.value);
        return false;
    }
    if (leaf->mnode == &dtreeGcfgTest[6] && v.value.length != sizeof(s_global.setting3)) {
        TLOG(3, " %s has %u bytes, not %u\n", leaf->mnode->name, (unsigned)v.value.length,
             (unsigned)sizeof(s_global.setting3));
        return false;
    }
    return true;
}

/* Where a leaf's value lives, for the global tree; null for a node the features do not hold. */
static void* globalSlot(const tkeyMnode_t* node, size_t* size)
{
    struct {
        const tkeyMnode_t* node;
        void* slot;
        size_t size;
    } slots[] = {{&dtreeGcfgTest[7], &s_global.setting0, 2},
                 {&dtreeGcfgTest[2], &s_global.setting1, 4},
                 {&dtreeGcfgTest[5], &s_global.setting2, 1},
                 {&dtreeGcfgTest[6], s_global.setting3, 6},
                 {&dtreeGcfgTest[4], &s_global.br2Setting2, 1}};
    for (size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); ++i) {
        if (slots[i].node == node) {
            *size = slots[i].size;
            return slots[i].slot;
        }
    }
    return NULL;
}

static void* flowSlot(testInstance_t* instance, const tkeyMnode_t* node, size_t* size)
{
    if (instance == NULL) {
        return NULL;
    }
    if (node == &dtreeFcfgTest[5]) {
        *size = 1;
        return &instance->setting0;
    }
    if (node == &dtreeFcfgTest[4]) {
        *size = 4;
        return &instance->br1Setting1;
    }
    return NULL;
}

static testInstance_t* flowInstance(void* argument)
{
    const dtreeContext_t* context = argument;
    const featureInstance_t* feature = context != NULL ? context->featureInstance : NULL;
    return feature != NULL ? feature->data : NULL;
}

static void* slotOf(tkeyTnode_t* leaf, void* argument, size_t* size)
{
    const dtreeContext_t* context = argument;
    int flow = context != NULL && context->scope == 1;
    return flow ? flowSlot(flowInstance(argument), leaf->mnode, size) : globalSlot(leaf->mnode, size);
}

static int getHandler(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    TLOG(5, "%s, %s, %s\n", __func__, branch->mnode->name, tkeyTypeStrings[branch->mnode->type]);
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        size_t size = 0;
        void* slot = slotOf(leaf, argument, &size);
        if (slot == NULL) {
            TLOG(4, "%s: Unhandled setting %u\n", __func__, (unsigned)leaf->mnode->key);
            continue;
        }
        tkeyValue_t v = {0, size};
        if (leaf->mnode->type == TKEY_XDATA) {
            v.value = (uint64_t)(uintptr_t)slot;
        } else {
            memcpy(&v.value, slot, size);
            if (leaf->mnode->type == TKEY_I8) {
                v.value = (uint64_t)(int64_t)(int8_t)v.value;
            }
        }
        tkeyWriteValue(leaf, leaf->mnode->type, &v);
    }
    return 1;
}

static int validateHandler(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        if (!validLeaf(leaf, "validateHandler")) {
            return 0;
        }
    }
    return 1;
}

static int setHandler(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        TLOG(5, "%s Handler, Leaf: %s, %s\n", "set", leaf->mnode->name, tkeyTypeStrings[leaf->mnode->type]);
        size_t size = 0;
        void* slot = slotOf(leaf, argument, &size);
        leafValue_t v = readLeaf(leaf);
        if (slot == NULL || !v.present) {
            TLOG(4, "%s: Unhandled setting %u\n", __func__, (unsigned)leaf->mnode->key);
            continue;
        }
        if (leaf->mnode->type == TKEY_XDATA) {
            memcpy(slot, (const void*)(uintptr_t)v.value.value, v.value.length < size ? v.value.length : size);
        } else {
            memcpy(slot, &v.value.value, size);
        }
    }
    return 1;
}

static int statsHandler(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        if (leaf->mnode->key != 0) {
            TLOG(3, "%s: Unhandled stats %u\n", __func__, (unsigned)leaf->mnode->key);
            return 0;
        }
        uint32_t* record = s_globalStats;
        if (leaf->mnode == &dtreeFstatsTest[1]) {
            testInstance_t* instance = flowInstance(argument);
            if (instance == NULL) {
                continue;
            }
            record = instance->stats;
        } else {
            TLOG(5, " get global stats1: %u %u %u %u\n", (unsigned)record[0], (unsigned)record[1], (unsigned)record[2],
                 (unsigned)record[3]);
        }
        tkeyValue_t v = {(uint64_t)(uintptr_t)record, TESTFEAT_STATS_BYTES};
        tkeyWriteValue(leaf, TKEY_XDATA, &v);
        if (record == s_globalStats) {
            record[1]++;
            record[3]++;
        }
    }
    return 1;
}

static const dtreeHandlers_t s_configHandlers = {getHandler, validateHandler, setHandler};
static const dtreeHandlers_t s_statsHandlers = {statsHandler, NULL, NULL};

static void registerNodes(void)
{
    for (size_t i = 0; i < sizeof(dtreeGcfgTest) / sizeof(dtreeGcfgTest[0]); ++i) {
        if (dtreeGcfgTest[i].type == TKEY_BRANCH) {
            dtreeRegisterMetaData(&dtreeGcfgTest[i], &s_configHandlers);
        }
    }
    for (size_t i = 0; i < sizeof(dtreeFcfgTest) / sizeof(dtreeFcfgTest[0]); ++i) {
        if (dtreeFcfgTest[i].type == TKEY_BRANCH) {
            dtreeRegisterMetaData(&dtreeFcfgTest[i], &s_configHandlers);
        }
    }
    dtreeRegisterMetaData(&dtreeGstatsTest[0], &s_statsHandlers);
    dtreeRegisterMetaData(&dtreeFstatsTest[0], &s_statsHandlers);
}

static int classInit1(featureClass_t* featureClass)
{
    logApiSetupCategory(TESTFEAT_CATEGORY, "#TEST#", 4, 1, 0);
    timer_api_t* timers = cachedApiProviders[CACHED_API_TIMER];
    if (timers != NULL) {
        // Its timers are made for flows and never armed by the feature, so the group takes no lock.
        s_classGroup = timers->addTimerGroup(TIMER_UNIT_MILLISECONDS, NULL, (timerGroupDescriptor_t){0, 0, NULL, NULL});
    }
    registerNodes();
    TLOG(5, "feature 'test_feature_1' class %p initialized\n", (void*)featureClass);
    return 0;
}

static int classShutdown1(featureClass_t* featureClass)
{
    (void)featureClass;
    timer_api_t* timers = cachedApiProviders[CACHED_API_TIMER];
    if (timers != NULL && s_classGroup != NULL) {
        timers->removeTimerGroup(s_classGroup);
    }
    s_classGroup = NULL;
    return 0;
}

static int classInit2(featureClass_t* featureClass)
{
    TLOG(5, "feature 'test_feature_2' class %p initialized\n", (void*)featureClass);
    return 0;
}

static void fill(featureClass_t* featureClass, uint32_t publicId, int (*classInit)(featureClass_t*))
{
    featureClass->publicId = publicId;
    featureClass->flags = TESTFEAT_CLASS_FLAGS;
    featureClass->classInit = classInit;
    featureClass->construct = construct;
    featureClass->destruct = destruct;
    featureClass->egress = egress;
    featureClass->ingress = ingress;
    featureClass->handshake = testFeatureHandshakeHook;
    featureClass->service = testFeatureServiceHook;
    featureClass->ioctl = ioctl;
    featureClass->disconnect = disconnect;
    featureClass->timer = timer;
    featureClass->classData = &s_global;
}

int init_test1_feature_t(featureClass_t* featureClass)
{
    fill(featureClass, FEATURE_ID_TEST1, classInit1);
    featureClass->classShutdown = classShutdown1;
    return 0;
}

int init_test2_feature_t(featureClass_t* featureClass)
{
    fill(featureClass, FEATURE_ID_TEST2, classInit2);
    return 0;
}
