/*
 * The typed key tree: static meta nodes (`mnode`) describe every configuration and statistics
 * value once, with a name, a type and a place in a tree; registration gives each a full key (the
 * category byte, then the key bytes of its ancestors and its own). A transaction is a sparse tree
 * of transaction nodes (`tnode`) mirroring the part of the meta tree a caller wants, with a value
 * slot on every leaf.
 *
 * No locks: the registry is built at start-up before any flow exists and torn down at shutdown; a
 * transaction belongs to the caller that built it. Memory comes from the core allocator.
 * Status codes: 0 success, 1 present but not set, 2 out of memory, 7 invalid request.
 */
#ifndef VESSA_TKEY_H
#define VESSA_TKEY_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    TKEY_BRANCH = 0,
    TKEY_U8 = 1,
    TKEY_I8 = 2,
    TKEY_U16 = 3,
    TKEY_I16 = 4,
    TKEY_U32 = 5,
    TKEY_I32 = 6,
    TKEY_U64 = 7,
    TKEY_I64 = 8,
    TKEY_XDATA = 9
};

#define TKEY_VALUE_SET 0x1u
#define TKEY_CATEGORY 4
#define TKEY_TEXT_BYTES 20

extern const char* const tkeyTypeStrings[10];

typedef struct tkeyMentity tkeyMentity_t;

typedef struct tkeyMnode {
    struct tkeyMnode* parent; /* null for a top-level branch */
    const char* name;
    uint8_t key;
    uint32_t type;
    uint64_t maxSize; /* largest block an xdata slot keeps */
    /* Written by registration. */
    uint8_t* fullKey;
    uint64_t depth;
    const void* handlers;  /* the handler table a caller selects from by offset */
    size_t index;          /* position in its registration table */
    tkeyMentity_t* entity; /* a top-level node's registration record */
} tkeyMnode_t;

struct tkeyMentity {
    tkeyMentity_t* next;
    tkeyMnode_t* table;
    size_t count;
};

typedef struct tkeyCategory {
    uint8_t id;
    tkeyMentity_t* entities;
} tkeyCategory_t;

typedef struct tkeyTnode {
    struct tkeyTnode* next;
    tkeyMnode_t* mnode;
    uint32_t flags;
    uint64_t value;
    uint64_t length;
    struct tkeyTnode* childHead;
    struct tkeyTnode* childTail;
    uint32_t branchCount;
    uint32_t leafCount;
} tkeyTnode_t;

typedef struct tkeyTransaction {
    tkeyCategory_t* category;
    tkeyTnode_t* head;
    tkeyTnode_t* tail;
} tkeyTransaction_t;

typedef struct tkeyValue {
    uint64_t value; /* scalars in the low bytes; an xdata block's address */
    uint64_t length;
} tkeyValue_t;

typedef int (*tkeyCompletion_t)(tkeyMentity_t* entity);
/* Branch filter and handler: 1 to go on, 0 to stop the walk. */
typedef int (*tkeyBranchFn_t)(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument);

int tkeyRegister(tkeyCategory_t* category, tkeyMnode_t* table, size_t count, tkeyCompletion_t completion);
void tkeyUnregister(tkeyCategory_t* category);
void tkeyMnodeDump(const tkeyCategory_t* category);

int tkeyTransactionConstructor(tkeyTransaction_t* transaction, tkeyCategory_t* category);
void tkeyTransactionDestructor(tkeyTransaction_t* transaction);
tkeyTnode_t* tkeyTransactionAdd(tkeyTransaction_t* transaction, tkeyMnode_t* mnode);
int tkeyAddSetValue(tkeyTransaction_t* transaction, tkeyMnode_t* mnode, uint32_t type, const tkeyValue_t* value);
int tkeyAddGetNode(tkeyTransaction_t* transaction, tkeyMnode_t* mnode, uint32_t type);
int tkeyFindValue(tkeyTransaction_t* transaction, tkeyMnode_t* mnode, uint32_t type, tkeyValue_t* value);
int tkeyWriteValue(tkeyTnode_t* tnode, uint32_t type, const tkeyValue_t* value);
int tkeyReadValue(const tkeyTnode_t* tnode, uint32_t type, tkeyValue_t* value);
tkeyTnode_t* tkeyTnodeGetNextLeaf(tkeyTnode_t* branch, tkeyTnode_t* leaf);
/* Declares leaf and runs the statement after it once for every leaf directly under branch, in order. */
#define TKEY_FOR_EACH_LEAF(branch, leaf)                                                                               \
    for (tkeyTnode_t* leaf = tkeyTnodeGetNextLeaf(branch, NULL); leaf != NULL;                                         \
         leaf = tkeyTnodeGetNextLeaf(branch, leaf))
/* Walks the branches: filter at each top-level branch, then the handler found at `handlerOffset`
 * in each branch's handler table. 1 when every branch was processed, 0 when one stopped. */
int tkeyTransactionProcessBranches(tkeyTransaction_t* transaction, tkeyBranchFn_t filter, size_t handlerOffset,
                                   void* argument);
char* tkeyFkeyToString(const uint8_t* fullKey, size_t length, char* buffer, size_t size);
void tkeyTransactionDump(const tkeyTransaction_t* transaction);
void tkeyTnodeDumpList(const tkeyTnode_t* list);

tkeyTnode_t* tnodeLocate(tkeyTnode_t* list, const tkeyMnode_t* mnode, tkeyTnode_t** predecessor, tkeyTnode_t** parent);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_TKEY_H */
