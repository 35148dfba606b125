/*
 * Configuration contexts ("dtree"): the one object through which the transport reads or writes
 * configuration and statistics. A context binds a typed transaction to one of four categories
 * (1 global configuration, 2 flow configuration, 3 global statistics, 4 flow statistics), to an
 * operation (get or set) and, for flow work, to a flow; the owners' branch handlers fill values in
 * (fetch), vet them (check) and apply them (apply).
 *
 * A context is private to its caller; the caller holds the global configuration lock or the flow's
 * lock while handlers run. Status codes as the typed key tree's (0, 1, 2, 7); check, apply and fetch
 * give 1 when every handler went on and 0 when one stopped.
 */
#ifndef VESSA_DTREE_H
#define VESSA_DTREE_H

#include "transport/src/core/apiRegistry.h"
#include "transport/src/dtree/tkey.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { DTREE_GLOBAL_CONFIG = 1, DTREE_FLOW_CONFIG = 2, DTREE_GLOBAL_STATS = 3, DTREE_FLOW_STATS = 4 };

enum { DTREE_GET = 0, DTREE_SET = 1 };

/* One per branch that has leaves to handle: get, validate, set (statistics: get only). */
typedef struct dtreeHandlers {
    tkeyBranchFn_t getHandler;
    tkeyBranchFn_t validateHandler;
    tkeyBranchFn_t setHandler;
} dtreeHandlers_t;

typedef struct dtreeContext {
    uint32_t kind;
    uint32_t statistics;
    uint32_t scope; /* 0 global, 1 flow */
    uint32_t operation;
    void* flow;
    const void* featureClass;
    void* featureInstance;
    tkeyTransaction_t transaction;
} dtreeContext_t;

/* How the filter finds a top-level branch's feature (its key byte is the public feature id); the
 * pipeline installs it. Without one, class and instance stay null. */
typedef struct dtreeFeatureLookup {
    void* (*getPipelineFeature)(void* flow, uint8_t featureId, const void** featureClass);
    const void* (*getPipelineFeatureClass)(uint8_t featureId);
} dtreeFeatureLookup_t;

void dtreeSetFeatureLookup(const dtreeFeatureLookup_t* lookup);
tkeyCategory_t* dtreeCategory(uint32_t kind);

int dtreeConstructor(dtreeContext_t* context, uint32_t kind, uint32_t operation);
void dtreeDestructor(dtreeContext_t* context);

int dtreeAddGetBranchNode(dtreeContext_t* context, tkeyMnode_t* mnode);
int dtreeAddGetU8Node(dtreeContext_t* context, tkeyMnode_t* mnode);
int dtreeAddGetU32Node(dtreeContext_t* context, tkeyMnode_t* mnode);
int dtreeAddGetExternalDataNode(dtreeContext_t* context, tkeyMnode_t* mnode);
int dtreeAddSetU8Value(dtreeContext_t* context, tkeyMnode_t* mnode, uint8_t value);
int dtreeAddSetI8Value(dtreeContext_t* context, tkeyMnode_t* mnode, int8_t value);
int dtreeAddSetU16Value(dtreeContext_t* context, tkeyMnode_t* mnode, uint16_t value);
int dtreeAddSetU32Value(dtreeContext_t* context, tkeyMnode_t* mnode, uint32_t value);
int dtreeAddSetExternalData(dtreeContext_t* context, tkeyMnode_t* mnode, const void* data, uint64_t length);
int dtreeFindU8Value(dtreeContext_t* context, tkeyMnode_t* mnode, uint8_t* value);
int dtreeFindI8Value(dtreeContext_t* context, tkeyMnode_t* mnode, int8_t* value);
int dtreeFindU16Value(dtreeContext_t* context, tkeyMnode_t* mnode, uint16_t* value);
int dtreeFindU32Value(dtreeContext_t* context, tkeyMnode_t* mnode, uint32_t* value);
/* The block stays owned by the context; compare the length with the size you need. */
int dtreeFindExternalData(dtreeContext_t* context, tkeyMnode_t* mnode, const void** data, uint64_t* length);

int dtreeCheck(dtreeContext_t* context);
int dtreeApply(dtreeContext_t* context);
int dtreeFetch(dtreeContext_t* context);

void dtreeRegisterMetaData(tkeyMnode_t* mnode, const dtreeHandlers_t* handlers);
void dtreeDataDump(const dtreeContext_t* context);

int init_module_dtree(module_api_t* record);
int uninit_module_dtree(module_api_t* record);

/* The library's meta-node tables, each one registration table in pre-order. */
extern tkeyMnode_t dtreeGcfgCore[1];
extern tkeyMnode_t dtreeFcfgCore[2];
extern tkeyMnode_t dtreeGcfgVessaep[3];
extern tkeyMnode_t dtreeFcfgVessaep[3];
extern tkeyMnode_t dtreeGcfgNetmon[4];
extern tkeyMnode_t dtreeFcfgNetmon[4];
extern tkeyMnode_t dtreeGcfgBlockfec[3];
extern tkeyMnode_t dtreeFcfgBlockfec[3];
extern tkeyMnode_t dtreeGcfgPbenc[1];
extern tkeyMnode_t dtreeFcfgPbenc[1];
extern tkeyMnode_t dtreeGcfgTest[8];
extern tkeyMnode_t dtreeFcfgTest[6];
extern tkeyMnode_t dtreeGstatsVessaep[1];
extern tkeyMnode_t dtreeFstatsVessaep[1];
extern tkeyMnode_t dtreeGstatsNetmon[2];
extern tkeyMnode_t dtreeFstatsNetmon[2];
extern tkeyMnode_t dtreeGstatsBlockfec[1];
extern tkeyMnode_t dtreeFstatsBlockfec[1];
extern tkeyMnode_t dtreeGstatsPbenc[1];
extern tkeyMnode_t dtreeFstatsPbenc[1];
extern tkeyMnode_t dtreeGstatsTest[2];
extern tkeyMnode_t dtreeFstatsTest[2];

#ifdef __cplusplus
}
#endif

#endif /* VESSA_DTREE_H */
