/*
 * A fixed-size numbered table of objects, optionally each with its own lock kept inside the
 * object at a given byte offset. Numbers are handed out round-robin: the first free slot after the
 * one handed out last. The flow table keeps its flows here.
 *
 * Any thread may call these. The store lock guards the slots; object locks are taken on insert
 * while the store lock is held and, on remove, after it is released.
 */
#ifndef VESSA_OBJECT_STORE_H
#define VESSA_OBJECT_STORE_H

#include "transport/src/os/osif.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { OBJECT_STORE_NO_LOCKS = 0, OBJECT_STORE_EXCLUSIVE_LOCKS = 1, OBJECT_STORE_SHARED_LOCKS = 2 };

typedef struct objectStore {
    coreLock_t* lock;
    void** slots;
    int64_t capacity;
    int64_t count;
    int64_t nextIndex;
    uint32_t lockMode;
    size_t lockOffset;
} objectStore_t;

/* 1 on success, 0 for a lock mode above 2, a capacity below 1 or no memory. */
int objectStoreCreate(objectStore_t* store, int32_t capacity, uint32_t lockMode, size_t lockOffset);
void objectStoreDestroy(objectStore_t* store);
int objectStoreCreateObjectLock(objectStore_t* store, void* object);
void objectStoreDestroyObjectLock(objectStore_t* store, void* object);
/* The object's number, or -1 when the store is full; a non-zero request locks the object (shared
 * for 2) before the store lock is released. */
int64_t objectStoreInsert(objectStore_t* store, void* object, int lockRequest);
/* Takes the object out and returns it locked exclusively (when the store has object locks), or
 * null; the caller destroys its lock and frees it. */
void* objectStoreRemove(objectStore_t* store, int64_t index);
/* As objectStoreRemove, but only when the slot still holds this object. */
void* objectStoreRemoveObject(objectStore_t* store, int64_t index, void* expected);
/* The object under a number with its lock taken when `lock` is set, or null. Waits for a busy
 * object lock while holding the store lock shared, each time for at most a millisecond before it
 * lets the store lock go, so an insert or remove by the object's holder is delayed, never
 * deadlocked. */
void* objectStoreLookup(objectStore_t* store, int64_t index, int lock);
/* The object's lock handle. */
coreLock_t* objectStoreObjectLock(const objectStore_t* store, void* object);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_OBJECT_STORE_H */
