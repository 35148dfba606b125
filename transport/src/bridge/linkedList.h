/*
 * The bridge layer's list: a singly linked list of object pointers with constant-time append (tail
 * link) and constant-time removal of a known node (each node keeps the address of the link that
 * points at it), guarded by its own reader-writer lock.
 *
 * Add, remove-object and remove-first take the exclusive lock themselves. Callers iterate with
 * linkedListGetFirstNode / linkedListGetNextNode while holding the shared lock (osif's
 * os_rwlock_rdlock on the list's lock), and call linkedListRemoveNode while holding the exclusive
 * lock. The list owns its nodes, never the objects. Failures set threadErrno (5 no memory, 2 no lock).
 */
#ifndef VESSA_LINKED_LIST_H
#define VESSA_LINKED_LIST_H

#include "transport/src/os/osif.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct linkedListNode {
    void* object;
    struct linkedListNode* next;
    struct linkedListNode** previousNext;
} linkedListNode_t;

typedef struct linkedList {
    uint32_t count;
    osRwlock_t* lock;
    linkedListNode_t* first;
    linkedListNode_t** tail;
} linkedList_t;

linkedList_t* linkedListAlloc(void);
/* Frees the nodes and the list (not the objects); true, also for null. */
int linkedListFree(linkedList_t* list);
uint32_t linkedListGetCount(const linkedList_t* list);
int linkedListAddObject(linkedList_t* list, void* object);
/* Removes the first node holding the object; false when there is none. */
int linkedListRemoveObject(linkedList_t* list, void* object);
/* Caller holds the exclusive lock. */
int linkedListRemoveNode(linkedList_t* list, linkedListNode_t* node);
/* Caller holds the shared (or exclusive) lock. */
linkedListNode_t* linkedListGetFirstNode(linkedList_t* list);
linkedListNode_t* linkedListGetNextNode(linkedList_t* list, linkedListNode_t* node);
/* Unlinks the first node and returns its object, or null when the list is empty. */
void* linkedListRemoveFirstObject(linkedList_t* list);
/* True when a node holds the object; takes the shared lock itself. */
int linkedListContains(linkedList_t* list, const void* object);
/* The first object of `list` that `other` does not hold, or null; takes both shared locks itself,
 * `list`'s first. */
void* linkedListFirstNotIn(linkedList_t* list, linkedList_t* other);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_LINKED_LIST_H */
