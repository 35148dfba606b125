/* The piggyback encoder as a pipeline feature ("pbenc", number 3, public id 4, weight 6) of audio
 * flows. It keeps no settings and no statistics of its own; its configuration branches only
 * answer for their keys. */
#include "transport/src/piggyback/pbenc.h"

#include "transport/src/dtree/dtree.h"
#include "transport/src/log/logApi.h"
#include "transport/src/pipeline/pipeline.h"

#define PBENC_CLASS_FLAGS (FEATURE_FLAG_NO_HANDSHAKE | FEATURE_FLAG_NO_DISCONNECT | FEATURE_FLAG_NO_SERVICE)

/* The budget until the flow announces its payload MTU: a common path MTU. The sub-header's own
 * size bounds the copies well below it either way. */
#define PBENC_INITIAL_BUDGET 1400u

static void* construct(eventContext_t* context)
{
    pbencInstance_t* instance = pbencCreateInstance(PBENC_INITIAL_BUDGET);
    if (instance != NULL) {
        instance->stats = context->flow->stats;
        instance->flowStats = context->flow->statistics;
    }
    return instance;
}

static void destruct(eventContext_t* context)
{
    pbencDestroyInstance(context->current->data);
    context->current->data = NULL;
}

static int egress(eventContext_t* context, apu_t* unit)
{
    if (context->current->data != NULL) {
        pbencEgress(context->current->data, context->flow->wire, unit);
    }
    pipelineAdvanceApuEgress(context, unit);
    return 1;
}

static void passUp(void* argument, apu_t* unit)
{
    pipelineAdvanceApuIngress(argument, unit);
}

static int ingress(eventContext_t* context, apu_t* unit)
{
    if (context->current->data == NULL) {
        pipelineAdvanceApuIngress(context, unit);
        return 1;
    }
    pbencIngress(context->current->data, context->flow->wire, unit, passUp, context);
    return 1;
}

static int ioctl(eventContext_t* context, void* input, void* output)
{
    const featureIoctl_t* announce = input;
    featureIoctl_t* query = output;
    if (announce != NULL && announce->id == FEATURE_IOCTL_MTU && context->current->data != NULL) {
        pbencSetBudget(context->current->data, announce->value);
        logApiPrintf(PBENC_CATEGORY, 5, "flow %p, max PIGGY bytes is %u\n", (void*)context->flow,
                     (unsigned)announce->value);
    }
    if (query != NULL && query->id == FEATURE_IOCTL_MTU) {
        query->value += PBENC_HEADER_OVERHEAD;
    }
    return 1;
}

/* The feature keeps no settings or statistics: a global request for one fails at its first key, a
 * flow request logs each key and succeeds. */
static int refuseFirstKey(const char* handler, uint64_t category, int32_t level, const char* what, tkeyTnode_t* branch)
{
    tkeyTnode_t* leaf = tkeyTnodeGetNextLeaf(branch, NULL);
    if (leaf != NULL) {
        logApiPrintf(category, level, "%s: Unhandled %s %u\n", handler, what, (unsigned)leaf->mnode->key);
        return 0;
    }
    return 1;
}

static int logEveryKey(const char* handler, uint64_t category, int32_t level, const char* what, tkeyTnode_t* branch)
{
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        logApiPrintf(category, level, "%s: Unhandled %s %u\n", handler, what, (unsigned)leaf->mnode->key);
    }
    return 1;
}

static int getHandler_gcfg_top(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    return refuseFirstKey(__func__, 20, 4, "setting", branch);
}

static int validateHandler_gcfg_top(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    return refuseFirstKey(__func__, 20, 4, "setting", branch);
}

static int setHandler_gcfg_top(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    return refuseFirstKey(__func__, 20, 4, "setting", branch);
}

static int getHandler_fcfg_top(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        logApiPrintf(5, 4, " Unhandled flow setting %u\n", (unsigned)leaf->mnode->key);
    }
    return 1;
}

static int validateHandler_fcfg_top(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    return logEveryKey(__func__, 5, 4, "setting", branch);
}

static int setHandler_fcfg_top(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    return logEveryKey(__func__, 5, 4, "setting", branch);
}

static int getHandler_gstats_top(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    return refuseFirstKey(__func__, PBENC_CATEGORY, 3, "stats", branch);
}

static int getHandler_fstats_top(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    return logEveryKey(__func__, PBENC_CATEGORY, 3, "stats", branch);
}

static const dtreeHandlers_t s_global = {getHandler_gcfg_top, validateHandler_gcfg_top, setHandler_gcfg_top};
static const dtreeHandlers_t s_flow = {getHandler_fcfg_top, validateHandler_fcfg_top, setHandler_fcfg_top};
static const dtreeHandlers_t s_globalStats = {getHandler_gstats_top, NULL, NULL};
static const dtreeHandlers_t s_flowStats = {getHandler_fstats_top, NULL, NULL};

int pbencRegisterGlobalConfig(void);
int pbencRegisterFlowConfig(void);
int pbencRegisterGlobalStats(void);
int pbencRegisterFlowStats(void);

int pbencRegisterGlobalConfig(void)
{
    dtreeRegisterMetaData(&dtreeGcfgPbenc[0], &s_global);
    return 0;
}

int pbencRegisterFlowConfig(void)
{
    dtreeRegisterMetaData(&dtreeFcfgPbenc[0], &s_flow);
    return 0;
}

int pbencRegisterGlobalStats(void)
{
    dtreeRegisterMetaData(&dtreeGstatsPbenc[0], &s_globalStats);
    return 0;
}

int pbencRegisterFlowStats(void)
{
    dtreeRegisterMetaData(&dtreeFstatsPbenc[0], &s_flowStats);
    return 0;
}

static int classInit(featureClass_t* featureClass)
{
    logApiSetupCategory(PBENC_CATEGORY, "piggyb", 5, 1, 0);
    pbencRegisterGlobalConfig();
    pbencRegisterFlowConfig();
    pbencRegisterGlobalStats();
    pbencRegisterFlowStats();
    logApiPrintf(0, 5, "feature 'piggyback_encoder' class %p initialized\n", (void*)featureClass);
    return 0;
}

int init_pbenc_feature_t(featureClass_t* featureClass)
{
    featureClass->publicId = PBENC_PUBLIC_ID;
    featureClass->flags = PBENC_CLASS_FLAGS;
    featureClass->classInit = classInit;
    featureClass->construct = construct;
    featureClass->destruct = destruct;
    featureClass->egress = egress;
    featureClass->ingress = ingress;
    featureClass->ioctl = ioctl;
    return 0;
}
