#include "transport/src/dtree/tkey.h"

#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"

#include <inttypes.h>
#include <stdbool.h>
#include <stdio.h>
#include <string.h>

const char* const tkeyTypeStrings[10] = {"branch",   "uint8_t", "int8_t",   "uint16_t", "int16_t",
                                         "uint32_t", "int32_t", "uint64_t", "int64_t",  "xdata"};

#define TLOG(level, ...) logApiPrintf(TKEY_CATEGORY, level, __VA_ARGS__)

static const char* typeName(uint32_t type)
{
    return type < 10 ? tkeyTypeStrings[type] : "UNK";
}

static const char* keyText(const tkeyMnode_t* m, char* buffer)
{
    buffer[0] = '\0';
    return tkeyFkeyToString(m->fullKey, (size_t)m->depth, buffer, TKEY_TEXT_BYTES);
}

char* tkeyFkeyToString(const uint8_t* fullKey, size_t length, char* buffer, size_t size)
{
    if (buffer == NULL || size < 2 || fullKey == NULL || length == 0) {
        return buffer;
    }
    size_t used = 0;
    buffer[0] = '\0';
    for (size_t i = 0; i < length; ++i) {
        int n = snprintf(buffer + used, size - used, i == 0 ? "%u" : ".%u", (unsigned)fullKey[i]);
        if (n < 0 || used + (size_t)n >= size) {
            buffer[size - 2] = '!';
            buffer[size - 1] = '\0';
            return buffer;
        }
        used += (size_t)n;
    }
    return buffer;
}

static int checkOrder(tkeyMnode_t* table, size_t i)
{
    tkeyMnode_t* m = &table[i];
    char a[TKEY_TEXT_BYTES];
    for (size_t j = i; j-- > 0;) {
        tkeyMnode_t* previous = &table[j];
        if (previous == m->parent) {
            break;
        }
        size_t shorter = m->depth < previous->depth ? (size_t)m->depth : (size_t)previous->depth;
        int cmp = memcmp(m->fullKey, previous->fullKey, shorter);
        if (cmp == 0) {
            TLOG(1, "Identical full key %s for %s and %s\n", keyText(m, a), m->name, previous->name);
            return 7;
        }
        if (cmp < 0) {
            char b[TKEY_TEXT_BYTES];
            TLOG(1, "Out of order key %s for %s after %s (%s)\n", keyText(m, a), m->name, previous->name,
                 keyText(previous, b));
            return 7;
        }
    }
    return 0;
}

static int registerEntry(tkeyCategory_t* category, tkeyMentity_t* entity, tkeyMnode_t* table, size_t i)
{
    tkeyMnode_t* m = &table[i];
    m->index = i;
    if (m->parent != NULL) {
        if (m->parent->depth == 0) {
            TLOG(1, "Could not find parent for tkey node %s\n", m->name);
            return 7;
        }
        if (m->parent->type != TKEY_BRANCH) {
            // Transactions can only hold children under branches.
            TLOG(1, "Parent %s of tkey node %s is not a branch\n", m->parent->name, m->name);
            return 7;
        }
        m->depth = m->parent->depth + 1;
    } else {
        m->depth = 2;
        m->entity = entity;
    }
    if (m->parent == NULL && category->id == 0) {
        TLOG(1, "Invalid category ID 0 for %s\n", m->name);
        return 7;
    }
    m->fullKey = boostrapped_osif.core_malloc((size_t)m->depth);
    if (m->fullKey == NULL) {
        TLOG(1, "Failed to allocate mentity list node\n");
        return 2;
    }
    if (m->parent != NULL) {
        memcpy(m->fullKey, m->parent->fullKey, (size_t)m->parent->depth);
    } else {
        m->fullKey[0] = category->id;
    }
    m->fullKey[m->depth - 1] = m->key;
    int rc = checkOrder(table, i);
    char text[TKEY_TEXT_BYTES];
    TLOG(6, "Register %s, %s depth %u, type %s(%u), idx %zu\n", m->name, keyText(m, text), (unsigned)m->depth,
         typeName(m->type), (unsigned)m->type, i);
    return rc;
}

int tkeyRegister(tkeyCategory_t* category, tkeyMnode_t* table, size_t count, tkeyCompletion_t completion)
{
    tkeyMentity_t* entity = boostrapped_osif.core_malloc(sizeof(*entity));
    if (entity == NULL) {
        TLOG(2, "Failed to allocate mentity list node\n");
        return 2;
    }
    entity->table = table;
    entity->count = count;
    tkeyMentity_t** link = &category->entities;
    while (*link != NULL) {
        link = &(*link)->next;
    }
    *link = entity;
    for (size_t i = 0; i < count; ++i) {
        int rc = registerEntry(category, entity, table, i);
        if (rc != 0) {
            return rc;
        }
    }
    return completion != NULL ? completion(entity) : 0;
}

void tkeyUnregister(tkeyCategory_t* category)
{
    tkeyMentity_t* entity = category->entities;
    while (entity != NULL) {
        tkeyMentity_t* next = entity->next;
        for (size_t i = 0; i < entity->count; ++i) {
            tkeyMnode_t* m = &entity->table[i];
            boostrapped_osif.core_free(m->fullKey);
            m->fullKey = NULL;
            m->depth = 0;
            m->entity = NULL;
        }
        boostrapped_osif.core_free(entity);
        entity = next;
    }
    category->entities = NULL;
}

void tkeyMnodeDump(const tkeyCategory_t* category)
{
    TLOG(5, "tkey category dump: category id %u\n", (unsigned)category->id);
    char text[TKEY_TEXT_BYTES];
    for (const tkeyMentity_t* e = category->entities; e != NULL; e = e->next) {
        for (size_t i = 0; i < e->count; ++i) {
            TLOG(5, " %s (%s)\n", keyText(&e->table[i], text), e->table[i].name);
        }
    }
}

int tkeyTransactionConstructor(tkeyTransaction_t* transaction, tkeyCategory_t* category)
{
    transaction->category = category;
    transaction->head = NULL;
    transaction->tail = NULL;
    return 0;
}

static void tnodeFree(tkeyTnode_t* node);

static void tnodeListDestructor(tkeyTnode_t* list)
{
    while (list != NULL) {
        tkeyTnode_t* next = list->next;
        tnodeFree(list);
        list = next;
    }
}

static void tnodeFree(tkeyTnode_t* node)
{
    if (node->mnode->type == TKEY_BRANCH) {
        tnodeListDestructor(node->childHead);
    } else if (node->mnode->type == TKEY_XDATA && node->value != 0) {
        boostrapped_osif.core_free((void*)(uintptr_t)node->value);
    }
    boostrapped_osif.core_free(node);
}

void tkeyTransactionDestructor(tkeyTransaction_t* transaction)
{
    tnodeListDestructor(transaction->head);
    transaction->head = NULL;
    transaction->tail = NULL;
}

static tkeyTnode_t* tnodeConstructor(tkeyMnode_t* mnode)
{
    tkeyTnode_t* node = boostrapped_osif.core_malloc(sizeof(*node));
    if (node == NULL) {
        TLOG(2, "%s: tnode allocation failure.\n", "tnodeConstructor");
        return NULL;
    }
    node->mnode = mnode;
    return node;
}

static void appendChild(tkeyTnode_t* parent, tkeyTnode_t* child)
{
    if (parent->childTail != NULL) {
        parent->childTail->next = child;
    } else {
        parent->childHead = child;
    }
    parent->childTail = child;
    if (child->mnode->type == TKEY_BRANCH) {
        parent->branchCount++;
    } else {
        parent->leafCount++;
    }
}

static int tnodeAddDescendants(tkeyTnode_t* branch)
{
    tkeyMnode_t* top = branch->mnode;
    char text[TKEY_TEXT_BYTES];
    while (top != NULL && top->depth > 2) {
        top = top->parent;
    }
    if (top == NULL || top->entity == NULL) {
        TLOG(2, "Unable to find top level parent %s, %s\n", branch->mnode->name, keyText(branch->mnode, text));
        return 0;
    }
    const tkeyMentity_t* entity = top->entity;
    size_t index = branch->mnode->index;
    if (index >= entity->count) {
        TLOG(2, "Meta entity tbl idx error %s, %s, %zu >= %zu\n", branch->mnode->name, keyText(branch->mnode, text),
             index, entity->count);
        return 0;
    }
    for (size_t j = index + 1; j < entity->count && entity->table[j].depth > branch->mnode->depth; ++j) {
        tkeyMnode_t* m = &entity->table[j];
        if (m->depth != branch->mnode->depth + 1) {
            continue;
        }
        tkeyTnode_t* child = tnodeConstructor(m);
        if (child == NULL) {
            goto failure;
        }
        appendChild(branch, child);
        if (m->type == TKEY_BRANCH && !tnodeAddDescendants(child)) {
            goto failure;
        }
    }
    return 1;
failure:
    tnodeListDestructor(branch->childHead);
    branch->childHead = NULL;
    branch->childTail = NULL;
    branch->branchCount = 0;
    branch->leafCount = 0;
    return 0;
}

tkeyTnode_t* tnodeLocate(tkeyTnode_t* list, const tkeyMnode_t* mnode, tkeyTnode_t** predecessor, tkeyTnode_t** parent)
{
    *predecessor = NULL;
    *parent = NULL;
    if (mnode->fullKey == NULL || mnode->depth < 2) {
        return NULL;
    }
    for (uint64_t level = 1; level < mnode->depth; ++level) {
        uint8_t wanted = mnode->fullKey[level];
        tkeyTnode_t* previous = NULL;
        tkeyTnode_t* match = NULL;
        for (tkeyTnode_t* n = list; n != NULL; n = n->next) {
            if (n->mnode->key == wanted) {
                match = n;
                break;
            }
            if (n->mnode->key > wanted) {
                break;
            }
            previous = n;
        }
        *predecessor = previous;
        if (match == NULL) {
            return NULL;
        }
        if (level == mnode->depth - 1) {
            return match;
        }
        if (match->mnode->type != TKEY_BRANCH) {
            char text[TKEY_TEXT_BYTES];
            TLOG(2, "%s expecting leaf %s, %s\n", "tnodeLocate", mnode->name, keyText(mnode, text));
            return NULL;
        }
        *parent = match;
        *predecessor = NULL;
        list = match->childHead;
    }
    return NULL;
}

static int checkNode(const tkeyTransaction_t* transaction, const tkeyMnode_t* mnode, const char* where)
{
    char text[TKEY_TEXT_BYTES];
    if (mnode->depth < 2 || mnode->fullKey == NULL) {
        TLOG(2, "%s invalid node depth %u, category %u (%s)\n", where, (unsigned)mnode->depth,
             (unsigned)transaction->category->id, mnode->name);
        return 7;
    }
    if (mnode->fullKey[0] != transaction->category->id) {
        TLOG(2, "%s category mismatch %u != %u (%s, %s)\n", where, (unsigned)mnode->fullKey[0],
             (unsigned)transaction->category->id, mnode->name, keyText(mnode, text));
        return 7;
    }
    return 0;
}

static tkeyTnode_t* buildChain(tkeyMnode_t* mnode, int levels, tkeyTnode_t** target)
{
    const char* where = "constructSubTreeToTnode";
    char text[TKEY_TEXT_BYTES];
    tkeyTnode_t* node = tnodeConstructor(mnode);
    if (node == NULL) {
        return NULL;
    }
    if (mnode->type == TKEY_BRANCH && !tnodeAddDescendants(node)) {
        tnodeFree(node);
        return NULL;
    }
    *target = node;
    for (int i = 1; i < levels; ++i) {
        tkeyMnode_t* up = node->mnode->parent;
        if (up == NULL) {
            TLOG(2, "%s: meta node doesn't have parent %s, %s\n", where, node->mnode->name, keyText(node->mnode, text));
            tnodeFree(node);
            return NULL;
        }
        tkeyTnode_t* ancestor = tnodeConstructor(up);
        if (ancestor == NULL) {
            tnodeFree(node);
            return NULL;
        }
        appendChild(ancestor, node);
        node = ancestor;
    }
    return node;
}

tkeyTnode_t* tkeyTransactionAdd(tkeyTransaction_t* transaction, tkeyMnode_t* mnode)
{
    const char* where = "constructSubTreeToTnode";
    char text[TKEY_TEXT_BYTES];
    if (transaction == NULL || mnode == NULL || checkNode(transaction, mnode, where) != 0) {
        return NULL;
    }
    tkeyTnode_t* predecessor = NULL;
    tkeyTnode_t* parent = NULL;
    if (tnodeLocate(transaction->head, mnode, &predecessor, &parent) != NULL) {
        TLOG(2, "%s can't add node already present %s, %s\n", where, mnode->name, keyText(mnode, text));
        return NULL;
    }
    uint64_t firstMissing = parent != NULL ? parent->mnode->depth + 1 : 2;
    int levels = (int)((int64_t)mnode->depth - (int64_t)firstMissing + 1);
    if (levels < 1) {
        TLOG(2, "%s: %d levels (%d, %u, %s, %s)\n", where, levels, (int)firstMissing, (unsigned)mnode->depth,
             mnode->name, keyText(mnode, text));
        return NULL;
    }
    tkeyTnode_t* target = NULL;
    tkeyTnode_t* top = buildChain(mnode, levels, &target);
    if (top == NULL) {
        return NULL;
    }
    tkeyTnode_t** head = parent != NULL ? &parent->childHead : &transaction->head;
    tkeyTnode_t** tail = parent != NULL ? &parent->childTail : &transaction->tail;
    if (predecessor != NULL) {
        top->next = predecessor->next;
        predecessor->next = top;
    } else {
        top->next = *head;
        *head = top;
    }
    if (top->next == NULL) {
        *tail = top;
    }
    if (parent != NULL) {
        if (top->mnode->type == TKEY_BRANCH) {
            parent->branchCount++;
        } else {
            parent->leafCount++;
        }
    }
    return target;
}

static bool typeMatches(const tkeyMnode_t* mnode, uint32_t type, const char* where)
{
    if (mnode->type != type) {
        char text[TKEY_TEXT_BYTES];
        TLOG(2, "%s type mismatch %u != %u %s, %s\n", where, (unsigned)type, (unsigned)mnode->type, mnode->name,
             keyText(mnode, text));
        return false;
    }
    return true;
}

int tkeyWriteValue(tkeyTnode_t* tnode, uint32_t type, const tkeyValue_t* value)
{
    const char* where = "tkeyWriteValue";
    if (tnode == NULL || value == NULL || tnode->mnode->type == TKEY_BRANCH) {
        return 7;
    }
    if (!typeMatches(tnode->mnode, type, where)) {
        return 7;
    }
    if (type != TKEY_XDATA) {
        tnode->value = value->value;
        tnode->length = value->length;
        tnode->flags |= TKEY_VALUE_SET;
        return 0;
    }
    char text[TKEY_TEXT_BYTES];
    if (value->value == 0) {
        TLOG(2, "%s: Data pointer is NULL %s, %s.\n", where, tnode->mnode->name, keyText(tnode->mnode, text));
        return 7;
    }
    if (tnode->value != 0) {
        // A second write replaces the block; the first must not leak.
        boostrapped_osif.core_free((void*)(uintptr_t)tnode->value);
        tnode->value = 0;
        tnode->flags &= ~TKEY_VALUE_SET;
    }
    uint64_t length = value->length < tnode->mnode->maxSize ? value->length : tnode->mnode->maxSize;
    void* block = boostrapped_osif.core_malloc(length > 0 ? (size_t)length : 1);
    if (block == NULL) {
        TLOG(2, "%s: failed to allocate %u bytes.\n", where, (unsigned)length);
        tnode->length = 0;
        return 2;
    }
    memcpy(block, (const void*)(uintptr_t)value->value, (size_t)length);
    tnode->value = (uint64_t)(uintptr_t)block;
    tnode->length = length;
    tnode->flags |= TKEY_VALUE_SET;
    return 0;
}

int tkeyReadValue(const tkeyTnode_t* tnode, uint32_t type, tkeyValue_t* value)
{
    if (tnode == NULL || value == NULL || tnode->mnode->type == TKEY_BRANCH) {
        return 7;
    }
    if (!typeMatches(tnode->mnode, type, "tkeyReadValue")) {
        return 7;
    }
    if ((tnode->flags & TKEY_VALUE_SET) == 0) {
        return 1;
    }
    value->value = tnode->value;
    value->length = tnode->length;
    return 0;
}

int tkeyFindValue(tkeyTransaction_t* transaction, tkeyMnode_t* mnode, uint32_t type, tkeyValue_t* value)
{
    const char* where = "tkeyTransactionFind";
    if (transaction == NULL || mnode == NULL || !typeMatches(mnode, type, where) ||
        checkNode(transaction, mnode, where) != 0) {
        return 7;
    }
    tkeyTnode_t* predecessor = NULL;
    tkeyTnode_t* parent = NULL;
    tkeyTnode_t* node = tnodeLocate(transaction->head, mnode, &predecessor, &parent);
    if (node == NULL) {
        return 7;
    }
    return tkeyReadValue(node, type, value);
}

int tkeyAddSetValue(tkeyTransaction_t* transaction, tkeyMnode_t* mnode, uint32_t type, const tkeyValue_t* value)
{
    if (transaction == NULL || mnode == NULL || !typeMatches(mnode, type, "tkeyAddSetValue")) {
        return 7;
    }
    tkeyTnode_t* node = tkeyTransactionAdd(transaction, mnode);
    if (node == NULL) {
        return 7;
    }
    return tkeyWriteValue(node, type, value);
}

int tkeyAddGetNode(tkeyTransaction_t* transaction, tkeyMnode_t* mnode, uint32_t type)
{
    if (transaction == NULL || mnode == NULL || !typeMatches(mnode, type, "tkeyAddGetNode")) {
        return 7;
    }
    return tkeyTransactionAdd(transaction, mnode) != NULL ? 0 : 7;
}

tkeyTnode_t* tkeyTnodeGetNextLeaf(tkeyTnode_t* branch, tkeyTnode_t* leaf)
{
    if (branch == NULL || branch->mnode->type != TKEY_BRANCH) {
        return NULL;
    }
    for (tkeyTnode_t* n = leaf != NULL ? leaf->next : branch->childHead; n != NULL; n = n->next) {
        if (n->mnode->type != TKEY_BRANCH) {
            return n;
        }
    }
    return NULL;
}

static int tnodeProcessBranchList(tkeyTnode_t* list, tkeyTransaction_t* transaction, tkeyBranchFn_t filter,
                                  size_t handlerOffset, void* argument)
{
    char text[TKEY_TEXT_BYTES];
    for (tkeyTnode_t* n = list; n != NULL; n = n->next) {
        if (n->mnode->type != TKEY_BRANCH) {
            continue;
        }
        if (filter != NULL && n->mnode->depth == 2 && filter(n, transaction, argument) == 0) {
            return 0;
        }
        if (n->leafCount > 0 && n->mnode->handlers != NULL) {
            tkeyBranchFn_t handler;
            memcpy(&handler, (const char*)n->mnode->handlers + handlerOffset, sizeof(handler));
            if (handler == NULL) {
                TLOG(2, "No handler for %s, %s (offset %zu)\n", n->mnode->name, keyText(n->mnode, text), handlerOffset);
            } else if (handler(n, transaction, argument) == 0) {
                return 0;
            }
        }
        if (n->branchCount > 0 &&
            tnodeProcessBranchList(n->childHead, transaction, filter, handlerOffset, argument) == 0) {
            return 0;
        }
    }
    return 1;
}

int tkeyTransactionProcessBranches(tkeyTransaction_t* transaction, tkeyBranchFn_t filter, size_t handlerOffset,
                                   void* argument)
{
    return tnodeProcessBranchList(transaction->head, transaction, filter, handlerOffset, argument);
}

static void hexDump(const uint8_t* bytes, uint64_t length)
{
    for (uint64_t line = 0; line * 16 < length; ++line) {
        char out[128];
        int used = snprintf(out, sizeof(out), "  0x%04x0  ", (unsigned)line);
        for (unsigned i = 0; i < 16; ++i) {
            uint64_t at = line * 16 + i;
            used += at < length ? snprintf(out + used, sizeof(out) - (size_t)used, "%02x ", bytes[at])
                                : snprintf(out + used, sizeof(out) - (size_t)used, "   ");
        }
        used += snprintf(out + used, sizeof(out) - (size_t)used, "   ");
        for (unsigned i = 0; i < 16 && line * 16 + i < length; ++i) {
            uint8_t c = bytes[line * 16 + i];
            out[used++] = (c >= 0x20 && c <= 0x7E) ? (char)c : '.';
        }
        out[used] = '\0';
        TLOG(5, "%s\n", out);
    }
}

static void formatScalar(const tkeyTnode_t* n, char* out, size_t size)
{
    uint64_t v = n->value;
    switch (n->mnode->type) {
    case TKEY_U8:
        snprintf(out, size, "%u/0x%-2X", (unsigned)(uint8_t)v, (unsigned)(uint8_t)v);
        break;
    case TKEY_I8:
        snprintf(out, size, "%d/0x%-2X", (int)(int8_t)v, (unsigned)(uint8_t)v);
        break;
    case TKEY_U16:
        snprintf(out, size, "%u/0x%-4X", (unsigned)(uint16_t)v, (unsigned)(uint16_t)v);
        break;
    case TKEY_I16:
        snprintf(out, size, "%d/0x%-4X", (int)(int16_t)v, (unsigned)(uint16_t)v);
        break;
    case TKEY_U32:
        snprintf(out, size, "%u/0x%-8X", (unsigned)(uint32_t)v, (unsigned)(uint32_t)v);
        break;
    case TKEY_I32:
        snprintf(out, size, "%d/0x%-8X", (int)(int32_t)v, (unsigned)(uint32_t)v);
        break;
    case TKEY_U64:
        snprintf(out, size, "%" PRIu64 "/0x%-16" PRIX64, v, v);
        break;
    default:
        snprintf(out, size, "%" PRId64 "/0x%-16" PRIX64, (int64_t)v, v);
        break;
    }
}

void tkeyTnodeDumpList(const tkeyTnode_t* list)
{
    char text[TKEY_TEXT_BYTES];
    for (const tkeyTnode_t* n = list; n != NULL; n = n->next) {
        const tkeyMnode_t* m = n->mnode;
        if (m->type == TKEY_BRANCH) {
            TLOG(5, " %s (%s) #br=%u, #lf=%u\n", keyText(m, text), m->name, n->branchCount, n->leafCount);
            tkeyTnodeDumpList(n->childHead);
        } else if (m->type > TKEY_XDATA) {
            TLOG(5, " %s (%s) Unexpected type %u\n", keyText(m, text), m->name, (unsigned)m->type);
        } else if ((n->flags & TKEY_VALUE_SET) == 0) {
            TLOG(5, " %s (%s, %s) not set\n", keyText(m, text), m->name, typeName(m->type));
        } else if (m->type == TKEY_XDATA) {
            TLOG(5, " %s (%s) %u bytes\n", keyText(m, text), m->name, (unsigned)n->length);
            log_api_t* log = logApiGet();
            if (log != NULL && log->isLogAllowed(TKEY_CATEGORY, 5) != NULL) {
                hexDump((const uint8_t*)(uintptr_t)n->value, n->length);
            }
        } else {
            char value[48];
            formatScalar(n, value, sizeof(value));
            TLOG(5, " %s (%s, %s) = %s\n", keyText(m, text), m->name, typeName(m->type), value);
        }
    }
}

void tkeyTransactionDump(const tkeyTransaction_t* transaction)
{
    TLOG(5, "tkey transaction dump: category id %u\n", (unsigned)transaction->category->id);
    tkeyTnodeDumpList(transaction->head);
}
