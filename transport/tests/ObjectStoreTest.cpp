/*
 * Exercises a fixed-capacity table that hands out indices for object pointers and can take a lock
 * inside each object as it is inserted or removed. The first tests follow the index order, which
 * starts at 1, reaches 0 last and then reports a full store with -1. The lock test follows one
 * object through insert, lookup and removal, checking after each hold who else could get in. A
 * hold taken by insert or remove belongs to the caller, who must unlock it before the next step
 * that needs the lock.
 */
#include "transport/src/apu/objectStore.h"
#include "transport/src/core/coreServices.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The store finds the lock through its byte offset in the object, given at creation, so the lock
// may sit anywhere in the struct.
struct Object {
    int value = 0;
    coreLock_t* lock = nullptr;
};

class ObjectStoreTest : public ::testing::Test {
protected:
    void SetUp() override { coreServicesEnsureInstalled(); }
};

TEST_F(ObjectStoreTest, HandsOutOneToCapacityMinusOneThenZeroThenFull)
{
    objectStore_t store;
    ASSERT_EQ(objectStoreCreate(&store, 200, OBJECT_STORE_NO_LOCKS, 0), 1);
    // One object more than the capacity, so the refused insert has an object of its own.
    std::vector<Object> objects(201);
    for (int i = 1; i < 200; ++i) {
        ASSERT_EQ(objectStoreInsert(&store, &objects[i], 0), i);
    }
    EXPECT_EQ(objectStoreInsert(&store, &objects[0], 0), 0);
    EXPECT_EQ(objectStoreInsert(&store, &objects[200], 0), -1);
    EXPECT_EQ(store.count, 200);
    objectStoreDestroy(&store);
}

TEST_F(ObjectStoreTest, RemovedSlotIsReusedWhenTheNextOneIsTaken)
{
    objectStore_t store;
    ASSERT_EQ(objectStoreCreate(&store, 8, OBJECT_STORE_NO_LOCKS, 0), 1);
    Object objects[8];
    for (int i = 1; i < 8; ++i) {
        objectStoreInsert(&store, &objects[i], 0);
    }
    // Next index wrapped to 0, which is free: removal of 5 does not change it.
    EXPECT_EQ(objectStoreRemove(&store, 5), &objects[5]);
    EXPECT_EQ(objectStoreInsert(&store, &objects[0], 0), 0);
    // Now the next index (1) is occupied, so the freed 3 is tried next.
    EXPECT_EQ(objectStoreRemove(&store, 3), &objects[3]);
    EXPECT_EQ(objectStoreInsert(&store, &objects[3], 0), 3);
    EXPECT_EQ(objectStoreInsert(&store, &objects[5], 0), 5);
    // Valid indices here are 0 to 7; one past either end returns null.
    EXPECT_EQ(objectStoreRemove(&store, 8), nullptr);
    EXPECT_EQ(objectStoreRemove(&store, -1), nullptr);
    objectStoreDestroy(&store);
}

TEST_F(ObjectStoreTest, ObjectLocksAreTakenOnInsertAndRemove)
{
    objectStore_t store;
    ASSERT_EQ(objectStoreCreate(&store, 4, OBJECT_STORE_SHARED_LOCKS, offsetof(Object, lock)), 1);
    Object object;
    ASSERT_EQ(objectStoreCreateObjectLock(&store, &object), 1);
    ASSERT_NE(object.lock, nullptr);
    int64_t index = objectStoreInsert(&store, &object, 2);
    // The try-lock takes 1 for shared and 0 for exclusive, while insert takes 2 for shared and 1
    // for exclusive.
    EXPECT_EQ(osRwlockTryLock(object.lock, 1), 0) << "shared holders share";
    // This gives back only the try's own hold; the one from the insert remains until the next
    // unlock.
    boostrapped_osif.core_lock_unlock(object.lock);
    EXPECT_NE(osRwlockTryLock(object.lock, 0), 0) << "the insert's shared hold keeps writers out";
    boostrapped_osif.core_lock_unlock(object.lock);
    EXPECT_EQ(objectStoreLookup(&store, index, 0), &object);
    // Removal takes the lock exclusively, so both shared holds must be gone by now.
    EXPECT_EQ(objectStoreRemove(&store, index), &object);
    EXPECT_NE(osRwlockTryLock(object.lock, 1), 0) << "a removed object comes back locked exclusively";
    boostrapped_osif.core_lock_unlock(object.lock);
    // An exclusive request on insert (the flow table's locked creation) keeps even readers out.
    index = objectStoreInsert(&store, &object, 1);
    EXPECT_NE(osRwlockTryLock(object.lock, 1), 0) << "the insert's exclusive hold";
    boostrapped_osif.core_lock_unlock(object.lock);
    EXPECT_EQ(osRwlockTryLock(object.lock, 0), 0) << "released by its one unlock";
    boostrapped_osif.core_lock_unlock(object.lock);
    EXPECT_EQ(objectStoreRemove(&store, index), &object);
    // Removal left the lock held, so it is released before being destroyed.
    boostrapped_osif.core_lock_unlock(object.lock);
    objectStoreDestroyObjectLock(&store, &object);
    EXPECT_EQ(object.lock, nullptr);
    objectStoreDestroy(&store);
}

// Each call breaks one rule: lock mode 3, capacity 0, then a null store. Refusal is 0, where
// success is 1.
TEST_F(ObjectStoreTest, InvalidCreationIsRefused)
{
    objectStore_t store;
    EXPECT_EQ(objectStoreCreate(&store, 4, 3, 0), 0);
    EXPECT_EQ(objectStoreCreate(&store, 0, 0, 0), 0);
    EXPECT_EQ(objectStoreCreate(nullptr, 4, 0, 0), 0);
}

} // namespace
