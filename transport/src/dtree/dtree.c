#include "transport/src/dtree/dtree.h"

#include "transport/src/log/logApi.h"

#include <stddef.h>
#include <string.h>

static tkeyCategory_t s_categories[4] = {{1, NULL}, {2, NULL}, {3, NULL}, {4, NULL}};
static const dtreeFeatureLookup_t* s_lookup;

void dtreeSetFeatureLookup(const dtreeFeatureLookup_t* lookup)
{
    s_lookup = lookup;
}

tkeyCategory_t* dtreeCategory(uint32_t kind)
{
    return (kind >= DTREE_GLOBAL_CONFIG && kind <= DTREE_FLOW_STATS) ? &s_categories[kind - 1] : NULL;
}

int dtreeConstructor(dtreeContext_t* context, uint32_t kind, uint32_t operation)
{
    if (context == NULL || kind < DTREE_GLOBAL_CONFIG || kind > DTREE_FLOW_STATS || operation > DTREE_SET ||
        (kind >= DTREE_GLOBAL_STATS && operation == DTREE_SET)) {
        return 7;
    }
    memset(context, 0, sizeof(*context));
    context->kind = kind;
    context->statistics = kind >= DTREE_GLOBAL_STATS;
    context->scope = (kind == DTREE_FLOW_CONFIG || kind == DTREE_FLOW_STATS);
    context->operation = operation;
    return tkeyTransactionConstructor(&context->transaction, dtreeCategory(kind));
}

void dtreeDestructor(dtreeContext_t* context)
{
    if (context != NULL) {
        tkeyTransactionDestructor(&context->transaction);
    }
}

static int addGet(dtreeContext_t* context, tkeyMnode_t* mnode, uint32_t type)
{
    if (context == NULL || context->operation != DTREE_GET) {
        return 7;
    }
    return tkeyAddGetNode(&context->transaction, mnode, type);
}

static int addSet(dtreeContext_t* context, tkeyMnode_t* mnode, uint32_t type, uint64_t word, uint64_t length)
{
    if (context == NULL || context->operation != DTREE_SET) {
        return 7;
    }
    const tkeyValue_t value = {word, length};
    return tkeyAddSetValue(&context->transaction, mnode, type, &value);
}

static int find(dtreeContext_t* context, tkeyMnode_t* mnode, uint32_t type, tkeyValue_t* value)
{
    if (context == NULL) {
        return 7;
    }
    return tkeyFindValue(&context->transaction, mnode, type, value);
}

int dtreeAddGetBranchNode(dtreeContext_t* context, tkeyMnode_t* mnode)
{
    return addGet(context, mnode, TKEY_BRANCH);
}
int dtreeAddGetU8Node(dtreeContext_t* context, tkeyMnode_t* mnode)
{
    return addGet(context, mnode, TKEY_U8);
}
int dtreeAddGetU32Node(dtreeContext_t* context, tkeyMnode_t* mnode)
{
    return addGet(context, mnode, TKEY_U32);
}
int dtreeAddGetExternalDataNode(dtreeContext_t* context, tkeyMnode_t* mnode)
{
    return addGet(context, mnode, TKEY_XDATA);
}

int dtreeAddSetU8Value(dtreeContext_t* context, tkeyMnode_t* mnode, uint8_t value)
{
    return addSet(context, mnode, TKEY_U8, value, sizeof(value));
}

int dtreeAddSetI8Value(dtreeContext_t* context, tkeyMnode_t* mnode, int8_t value)
{
    return addSet(context, mnode, TKEY_I8, (uint8_t)value, sizeof(value));
}

int dtreeAddSetU16Value(dtreeContext_t* context, tkeyMnode_t* mnode, uint16_t value)
{
    return addSet(context, mnode, TKEY_U16, value, sizeof(value));
}

int dtreeAddSetU32Value(dtreeContext_t* context, tkeyMnode_t* mnode, uint32_t value)
{
    return addSet(context, mnode, TKEY_U32, value, sizeof(value));
}

int dtreeAddSetExternalData(dtreeContext_t* context, tkeyMnode_t* mnode, const void* data, uint64_t length)
{
    return addSet(context, mnode, TKEY_XDATA, (uint64_t)(uintptr_t)data, length);
}

int dtreeFindU8Value(dtreeContext_t* context, tkeyMnode_t* mnode, uint8_t* value)
{
    tkeyValue_t v;
    int rc = find(context, mnode, TKEY_U8, &v);
    if (rc == 0) {
        *value = (uint8_t)v.value;
    }
    return rc;
}

int dtreeFindI8Value(dtreeContext_t* context, tkeyMnode_t* mnode, int8_t* value)
{
    tkeyValue_t v;
    int rc = find(context, mnode, TKEY_I8, &v);
    if (rc == 0) {
        *value = (int8_t)(uint8_t)v.value;
    }
    return rc;
}

int dtreeFindU16Value(dtreeContext_t* context, tkeyMnode_t* mnode, uint16_t* value)
{
    tkeyValue_t v;
    int rc = find(context, mnode, TKEY_U16, &v);
    if (rc == 0) {
        *value = (uint16_t)v.value;
    }
    return rc;
}

int dtreeFindU32Value(dtreeContext_t* context, tkeyMnode_t* mnode, uint32_t* value)
{
    tkeyValue_t v;
    int rc = find(context, mnode, TKEY_U32, &v);
    if (rc == 0) {
        *value = (uint32_t)v.value;
    }
    return rc;
}

int dtreeFindExternalData(dtreeContext_t* context, tkeyMnode_t* mnode, const void** data, uint64_t* length)
{
    tkeyValue_t v;
    int rc = find(context, mnode, TKEY_XDATA, &v);
    if (rc == 0) {
        *data = (const void*)(uintptr_t)v.value;
        *length = v.length;
    }
    return rc;
}

static int setupDtreeContext(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    dtreeContext_t* context = argument;
    uint8_t featureId = branch->mnode->key;
    context->featureClass = NULL;
    context->featureInstance = NULL;
    if (s_lookup == NULL) {
        return 1;
    }
    if (context->flow != NULL) {
        if (s_lookup->getPipelineFeature != NULL) {
            context->featureInstance = s_lookup->getPipelineFeature(context->flow, featureId, &context->featureClass);
        }
    } else if (s_lookup->getPipelineFeatureClass != NULL) {
        context->featureClass = s_lookup->getPipelineFeatureClass(featureId);
    }
    return 1;
}

static int runHandlers(dtreeContext_t* context, uint32_t operation, size_t offset)
{
    if (context == NULL || context->operation != operation) {
        return 7;
    }
    return tkeyTransactionProcessBranches(&context->transaction, setupDtreeContext, offset, context);
}

int dtreeCheck(dtreeContext_t* context)
{
    return runHandlers(context, DTREE_SET, offsetof(dtreeHandlers_t, validateHandler));
}

int dtreeApply(dtreeContext_t* context)
{
    return runHandlers(context, DTREE_SET, offsetof(dtreeHandlers_t, setHandler));
}

int dtreeFetch(dtreeContext_t* context)
{
    return runHandlers(context, DTREE_GET, offsetof(dtreeHandlers_t, getHandler));
}

void dtreeRegisterMetaData(tkeyMnode_t* mnode, const dtreeHandlers_t* handlers)
{
    mnode->handlers = handlers;
}

void dtreeDataDump(const dtreeContext_t* context)
{
    const char* scope = context->scope == 0 ? "Global" : context->scope == 1 ? "Flow" : "UNK";
    const char* operation = context->operation == DTREE_GET ? "Get" : context->operation == DTREE_SET ? "Set" : "UNK";
    logApiPrintf(TKEY_CATEGORY, 5, "config data dump: %s/%s category id %u\n", scope, operation,
                 context->transaction.category != NULL ? (unsigned)context->transaction.category->id : 0u);
    if (context->transaction.head != NULL) {
        tkeyTransactionDump(&context->transaction);
    }
}

typedef struct dtreeTable {
    uint32_t kind;
    tkeyMnode_t* table;
    size_t count;
} dtreeTable_t;

#define TABLE(kind, t)                                                                                                 \
    {                                                                                                                  \
        kind, t, sizeof(t) / sizeof(t[0])                                                                              \
    }

static void unregisterAll(void)
{
    for (uint32_t kind = DTREE_GLOBAL_CONFIG; kind <= DTREE_FLOW_STATS; ++kind) {
        tkeyUnregister(dtreeCategory(kind));
    }
}

int init_module_dtree(module_api_t* record)
{
    static const dtreeTable_t tables[] = {
        TABLE(DTREE_GLOBAL_CONFIG, dtreeGcfgCore),      TABLE(DTREE_FLOW_CONFIG, dtreeFcfgCore),
        TABLE(DTREE_GLOBAL_CONFIG, dtreeGcfgVessaep),   TABLE(DTREE_FLOW_CONFIG, dtreeFcfgVessaep),
        TABLE(DTREE_GLOBAL_CONFIG, dtreeGcfgNetmon),    TABLE(DTREE_FLOW_CONFIG, dtreeFcfgNetmon),
        TABLE(DTREE_GLOBAL_CONFIG, dtreeGcfgBlockfec),  TABLE(DTREE_FLOW_CONFIG, dtreeFcfgBlockfec),
        TABLE(DTREE_GLOBAL_CONFIG, dtreeGcfgPbenc),     TABLE(DTREE_FLOW_CONFIG, dtreeFcfgPbenc),
        TABLE(DTREE_GLOBAL_CONFIG, dtreeGcfgTest),      TABLE(DTREE_FLOW_CONFIG, dtreeFcfgTest),
        TABLE(DTREE_GLOBAL_STATS, dtreeGstatsVessaep),  TABLE(DTREE_FLOW_STATS, dtreeFstatsVessaep),
        TABLE(DTREE_GLOBAL_STATS, dtreeGstatsNetmon),   TABLE(DTREE_FLOW_STATS, dtreeFstatsNetmon),
        TABLE(DTREE_GLOBAL_STATS, dtreeGstatsBlockfec), TABLE(DTREE_FLOW_STATS, dtreeFstatsBlockfec),
        TABLE(DTREE_GLOBAL_STATS, dtreeGstatsPbenc),    TABLE(DTREE_FLOW_STATS, dtreeFstatsPbenc),
        TABLE(DTREE_GLOBAL_STATS, dtreeGstatsTest),     TABLE(DTREE_FLOW_STATS, dtreeFstatsTest),
    };
    logApiSetupCategory(TKEY_CATEGORY, " DTREE", 4, 1, 1);
    for (uint32_t kind = DTREE_GLOBAL_CONFIG; kind <= DTREE_FLOW_STATS; ++kind) {
        dtreeCategory(kind)->entities = NULL;
    }
    for (size_t i = 0; i < sizeof(tables) / sizeof(tables[0]); ++i) {
        int rc = tkeyRegister(dtreeCategory(tables[i].kind), tables[i].table, tables[i].count, NULL);
        if (rc != 0) {
            unregisterAll();
            return rc;
        }
    }
    logApiPrintf(0, 5, "module 'dtree' %p initialized\n", (void*)record);
    return 0;
}

int uninit_module_dtree(module_api_t* record)
{
    unregisterAll();
    log_api_t* log = logApiGet();
    if (log != NULL) {
        log->setCategoryEnabled(TKEY_CATEGORY, 0);
    }
    logApiPrintf(0, 5, "module 'dtree' %p uninitialized\n", (void*)record);
    return 0;
}
