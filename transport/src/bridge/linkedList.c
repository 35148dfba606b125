#include "transport/src/bridge/linkedList.h"

#include "transport/src/bridge/threadErrno.h"

#include <stddef.h>

// The count is read without the lock (linkedListGetCount), so it is written atomically.
static void addCount(linkedList_t* list, int32_t delta)
{
    __atomic_add_fetch(&list->count, (uint32_t)delta, __ATOMIC_RELAXED);
}

linkedList_t* linkedListAlloc(void)
{
    linkedList_t* list = osif.os_malloc(sizeof(*list));
    if (list == NULL) {
        threadErrno = THREAD_ERRNO_NOMEM;
        return NULL;
    }
    list->count = 0;
    list->first = NULL;
    list->tail = &list->first;
    if (osif.os_rwlock_create(&list->lock) != 0) {
        threadErrno = THREAD_ERRNO_LOCK;
        osif.os_free(list);
        return NULL;
    }
    return list;
}

int linkedListFree(linkedList_t* list)
{
    if (list == NULL) {
        return 1;
    }
    osif.os_rwlock_wrlock(list->lock);
    linkedListNode_t* node = list->first;
    while (node != NULL) {
        linkedListNode_t* next = node->next;
        osif.os_free(node);
        node = next;
    }
    list->first = NULL;
    osif.os_rwlock_unlock(list->lock);
    osif.os_rwlock_cleanup(list->lock);
    osif.os_free(list);
    return 1;
}

uint32_t linkedListGetCount(const linkedList_t* list)
{
    return list != NULL ? __atomic_load_n(&list->count, __ATOMIC_RELAXED) : 0;
}

int linkedListAddObject(linkedList_t* list, void* object)
{
    if (list == NULL || object == NULL) {
        return 0;
    }
    linkedListNode_t* node = osif.os_malloc(sizeof(*node));
    if (node == NULL) {
        threadErrno = THREAD_ERRNO_NOMEM;
        return 0;
    }
    node->object = object;
    node->next = NULL;
    osif.os_rwlock_wrlock(list->lock);
    node->previousNext = list->tail;
    *list->tail = node;
    list->tail = &node->next;
    addCount(list, 1);
    osif.os_rwlock_unlock(list->lock);
    return 1;
}

int linkedListRemoveNode(linkedList_t* list, linkedListNode_t* node)
{
    if (list == NULL || node == NULL) {
        return 0;
    }
    *node->previousNext = node->next;
    if (node->next != NULL) {
        node->next->previousNext = node->previousNext;
    } else {
        list->tail = node->previousNext;
    }
    addCount(list, -1);
    osif.os_free(node);
    return 1;
}

int linkedListRemoveObject(linkedList_t* list, void* object)
{
    if (list == NULL) {
        return 0;
    }
    int removed = 0;
    osif.os_rwlock_wrlock(list->lock);
    for (linkedListNode_t* node = list->first; node != NULL; node = node->next) {
        if (node->object == object) {
            removed = linkedListRemoveNode(list, node);
            break;
        }
    }
    osif.os_rwlock_unlock(list->lock);
    return removed;
}

linkedListNode_t* linkedListGetFirstNode(linkedList_t* list)
{
    return list != NULL ? list->first : NULL;
}

linkedListNode_t* linkedListGetNextNode(linkedList_t* list, linkedListNode_t* node)
{
    return list != NULL && node != NULL ? node->next : NULL;
}

void* linkedListRemoveFirstObject(linkedList_t* list)
{
    if (list == NULL) {
        return NULL;
    }
    void* object = NULL;
    osif.os_rwlock_wrlock(list->lock);
    if (list->first != NULL) {
        object = list->first->object;
        linkedListRemoveNode(list, list->first);
    }
    osif.os_rwlock_unlock(list->lock);
    return object;
}

int linkedListContains(linkedList_t* list, const void* object)
{
    if (list == NULL) {
        return 0;
    }
    int found = 0;
    osif.os_rwlock_rdlock(list->lock);
    for (linkedListNode_t* node = list->first; node != NULL && !found; node = node->next) {
        found = node->object == object;
    }
    osif.os_rwlock_unlock(list->lock);
    return found;
}

void* linkedListFirstNotIn(linkedList_t* list, linkedList_t* other)
{
    if (list == NULL) {
        return NULL;
    }
    void* missing = NULL;
    osif.os_rwlock_rdlock(list->lock);
    for (linkedListNode_t* node = list->first; node != NULL && missing == NULL; node = node->next) {
        missing = linkedListContains(other, node->object) ? NULL : node->object;
    }
    osif.os_rwlock_unlock(list->lock);
    return missing;
}
