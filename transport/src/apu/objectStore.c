#include "transport/src/apu/objectStore.h"

#include "transport/src/core/coreServices.h"

#include <string.h>

coreLock_t* objectStoreObjectLock(const objectStore_t* store, void* object)
{
    coreLock_t* lock;
    memcpy(&lock, (char*)object + store->lockOffset, sizeof(lock));
    return lock;
}

int objectStoreCreate(objectStore_t* store, int32_t capacity, uint32_t lockMode, size_t lockOffset)
{
    if (store == NULL || lockMode > OBJECT_STORE_SHARED_LOCKS || capacity < 1) {
        return 0;
    }
    memset(store, 0, sizeof(*store));
    store->slots = boostrapped_osif.core_malloc((size_t)capacity * sizeof(void*));
    if (store->slots == NULL) {
        return 0;
    }
    if (boostrapped_osif.core_lock_create("object_store_lock", 0, 1, &store->lock) != 0) {
        boostrapped_osif.core_free(store->slots);
        store->slots = NULL;
        return 0;
    }
    store->capacity = capacity;
    store->nextIndex = 1 % capacity;
    store->lockMode = lockMode;
    store->lockOffset = lockOffset;
    return 1;
}

void objectStoreDestroy(objectStore_t* store)
{
    if (store == NULL || store->slots == NULL) {
        return;
    }
    boostrapped_osif.core_lock_cleanup(store->lock);
    boostrapped_osif.core_free(store->slots);
    memset(store, 0, sizeof(*store));
}

int objectStoreCreateObjectLock(objectStore_t* store, void* object)
{
    if (store->lockMode == OBJECT_STORE_NO_LOCKS) {
        return 1;
    }
    coreLock_t* lock = NULL;
    if (boostrapped_osif.core_lock_create("object_lock", 0, store->lockMode == OBJECT_STORE_SHARED_LOCKS, &lock) != 0) {
        return 0;
    }
    memcpy((char*)object + store->lockOffset, &lock, sizeof(lock));
    return 1;
}

void objectStoreDestroyObjectLock(objectStore_t* store, void* object)
{
    if (store->lockMode == OBJECT_STORE_NO_LOCKS) {
        return;
    }
    coreLock_t* lock = objectStoreObjectLock(store, object);
    if (lock != NULL) {
        boostrapped_osif.core_lock_cleanup(lock);
        lock = NULL;
        memcpy((char*)object + store->lockOffset, &lock, sizeof(lock));
    }
}

int64_t objectStoreInsert(objectStore_t* store, void* object, int lockRequest)
{
    boostrapped_osif.core_lock_lock(store->lock, 0);
    int64_t index = -1;
    for (int64_t probe = 0; probe < store->capacity; ++probe) {
        int64_t candidate = (store->nextIndex + probe) % store->capacity;
        if (store->slots[candidate] == NULL) {
            index = candidate;
            break;
        }
    }
    if (index >= 0) {
        store->slots[index] = object;
        store->count++;
        store->nextIndex = (index + 1) % store->capacity;
        if (lockRequest != 0 && store->lockMode != OBJECT_STORE_NO_LOCKS) {
            // Nobody else can reach the object yet, so its lock is free and a try takes it. A try
            // also tells the thread checker that this acquisition cannot wait: a plain lock here
            // would record an order store lock -> object lock that no other thread can ever close
            // into a cycle (about half of its lock-order reports). The plain lock stays as the
            // fallback should the object's lock ever be held after all.
            coreLock_t* objectLock = objectStoreObjectLock(store, object);
            if (osRwlockTryLock(objectLock, lockRequest == 2) != 0) {
                boostrapped_osif.core_lock_lock(objectLock, lockRequest == 2);
            }
        }
    }
    boostrapped_osif.core_lock_unlock(store->lock);
    return index;
}

static void* removeMatching(objectStore_t* store, int64_t index, void* expected, int anyObject)
{
    if (index < 0 || index >= store->capacity) {
        return NULL;
    }
    boostrapped_osif.core_lock_lock(store->lock, 0);
    void* object = store->slots[index];
    if (!anyObject && object != expected) {
        boostrapped_osif.core_lock_unlock(store->lock);
        return NULL;
    }
    store->slots[index] = NULL;
    if (object != NULL) {
        store->count--;
    }
    if (store->slots[store->nextIndex] != NULL) {
        store->nextIndex = index;
    }
    boostrapped_osif.core_lock_unlock(store->lock);
    if (object != NULL && store->lockMode != OBJECT_STORE_NO_LOCKS) {
        // Whoever found the object before it left the store finishes with it first.
        boostrapped_osif.core_lock_lock(objectStoreObjectLock(store, object), 0);
    }
    return object;
}

void* objectStoreRemove(objectStore_t* store, int64_t index)
{
    return removeMatching(store, index, NULL, 1);
}

void* objectStoreRemoveObject(objectStore_t* store, int64_t index, void* expected)
{
    return removeMatching(store, index, expected, 0);
}

/* How long a lookup waits for an object's lock while it holds the store lock shared. An insert or
 * a remove (which take the store lock exclusively) waits at most this long for such a lookup; the
 * lookup then lets the store lock go for a moment and waits again. */
enum { LOOKUP_WAIT_US = 1000 };

void* objectStoreLookup(objectStore_t* store, int64_t index, int lock)
{
    if (index < 0 || index >= store->capacity) {
        return NULL;
    }
    for (;;) {
        boostrapped_osif.core_lock_lock(store->lock, 1);
        void* object = store->slots[index];
        if (object == NULL || !lock || store->lockMode == OBJECT_STORE_NO_LOCKS) {
            boostrapped_osif.core_lock_unlock(store->lock);
            return object;
        }
        // The object cannot leave the store while the store lock is held, so its lock stays valid
        // for the wait, and the holder's unlock wakes the waiter at once (a sleep and retry here
        // cost every contended hand-over of a flow between threads a timer tick).
        int taken = osRwlockTryLock(objectStoreObjectLock(store, object), 0) == 0 ||
                    osRwlockTimedLock(objectStoreObjectLock(store, object), 0, LOOKUP_WAIT_US) == 0;
        boostrapped_osif.core_lock_unlock(store->lock);
        if (taken) {
            return object;
        }
        // The holder may be waiting for the store lock to insert or remove: it goes first.
        osif.os_usleep(1);
    }
}
