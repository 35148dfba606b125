// The bridge layer's list: order, counts, the tail link, and removal by object and by node.
#include "transport/src/bridge/linkedList.h"
#include "transport/src/bridge/threadErrno.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Holds the shared lock for the whole walk, so no node can be unlinked between reading its object
// and asking for its successor. A caller must not hold the list's exclusive lock here.
std::vector<void*> contents(linkedList_t* list)
{
    std::vector<void*> objects;
    osif.os_rwlock_rdlock(list->lock);
    for (linkedListNode_t* n = linkedListGetFirstNode(list); n != nullptr; n = linkedListGetNextNode(list, n)) {
        objects.push_back(n->object);
    }
    osif.os_rwlock_unlock(list->lock);
    return objects;
}

class LinkedListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_list = linkedListAlloc();
        // A fatal failure here skips the test body, but TearDown still runs and frees a null list,
        // which has to return true.
        ASSERT_NE(m_list, nullptr);
    }
    // Tests may end with nodes still linked. Their objects are fixture members, so freeing the
    // list must not free what the nodes point to.
    void TearDown() override { EXPECT_TRUE(linkedListFree(m_list)); }
    linkedList_t* m_list = nullptr;
    // Only the addresses are used; the values are never read.
    int a = 0, b = 0, c = 0;
};

TEST_F(LinkedListTest, appendsInOrder)
{
    EXPECT_TRUE(linkedListAddObject(m_list, &a));
    EXPECT_TRUE(linkedListAddObject(m_list, &b));
    EXPECT_TRUE(linkedListAddObject(m_list, &c));
    EXPECT_EQ(linkedListGetCount(m_list), 3u);
    EXPECT_EQ(contents(m_list), (std::vector<void*>{&a, &b, &c}));
}

TEST_F(LinkedListTest, removingAnObjectThatOccursTwiceRemovesTheFirstOnly)
{
    linkedListAddObject(m_list, &a);
    linkedListAddObject(m_list, &b);
    linkedListAddObject(m_list, &a);
    // The match is by pointer and stops at the first hit: a, b, a becomes b, a. Removing the later
    // one would leave a, b.
    EXPECT_TRUE(linkedListRemoveObject(m_list, &a));
    EXPECT_EQ(linkedListGetCount(m_list), 2u);
    EXPECT_EQ(contents(m_list), (std::vector<void*>{&b, &a}));
    EXPECT_FALSE(linkedListRemoveObject(m_list, &c));
}

TEST_F(LinkedListTest, removingTheLastNodeResetsTheTail)
{
    linkedListAddObject(m_list, &a);
    linkedListAddObject(m_list, &b);
    EXPECT_TRUE(linkedListRemoveObject(m_list, &b));
    // If the tail still pointed at the removed node of b, c would be linked behind it and a walk
    // from a would miss it.
    linkedListAddObject(m_list, &c);
    EXPECT_EQ(contents(m_list), (std::vector<void*>{&a, &c}));
    EXPECT_EQ(linkedListRemoveFirstObject(m_list), &a);
    EXPECT_EQ(linkedListRemoveFirstObject(m_list), &c);
    EXPECT_EQ(linkedListRemoveFirstObject(m_list), nullptr);
    EXPECT_EQ(linkedListGetCount(m_list), 0u);
    linkedListAddObject(m_list, &b);
    EXPECT_EQ(contents(m_list), (std::vector<void*>{&b})) << "the next append became the first node";
}

TEST_F(LinkedListTest, removingANodeInsideTheExclusiveLock)
{
    linkedListAddObject(m_list, &a);
    linkedListAddObject(m_list, &b);
    linkedListAddObject(m_list, &c);
    // The caller keeps the exclusive lock across lookup and removal, so the node found is still
    // linked when it is removed. It is released before contents() takes the shared lock.
    osif.os_rwlock_wrlock(m_list->lock);
    linkedListNode_t* middle = linkedListGetNextNode(m_list, linkedListGetFirstNode(m_list));
    EXPECT_TRUE(linkedListRemoveNode(m_list, middle));
    osif.os_rwlock_unlock(m_list->lock);
    EXPECT_EQ(contents(m_list), (std::vector<void*>{&a, &c}));
}

TEST_F(LinkedListTest, nullListsAndObjectsFailQuietly)
{
    EXPECT_FALSE(linkedListAddObject(nullptr, &a));
    EXPECT_FALSE(linkedListAddObject(m_list, nullptr));
    EXPECT_FALSE(linkedListRemoveObject(nullptr, &a));
    // The list is still empty: the null object was refused and &a was offered only to a null list.
    EXPECT_FALSE(linkedListRemoveObject(m_list, &a));
    EXPECT_FALSE(linkedListRemoveNode(nullptr, nullptr));
    EXPECT_EQ(linkedListRemoveFirstObject(nullptr), nullptr);
    EXPECT_EQ(linkedListGetFirstNode(nullptr), nullptr);
    EXPECT_EQ(linkedListGetNextNode(m_list, nullptr), nullptr);
    EXPECT_EQ(linkedListGetCount(nullptr), 0u);
    EXPECT_TRUE(linkedListFree(nullptr));
}

TEST_F(LinkedListTest, concurrentAppendersAndOneTaker)
{
    constexpr int kPerThread = 2000;
    // Sized up front, so element addresses stay fixed while threads append them. Thread 1, for
    // instance, owns indexes 2000 to 3999.
    std::vector<int> objects(4 * kPerThread);
    std::vector<std::thread> adders;
    for (int t = 0; t < 4; ++t) {
        adders.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                linkedListAddObject(m_list, &objects[t * kPerThread + i]);
            }
        });
    }
    int taken = 0;
    while (taken < 4 * kPerThread) {
        // Null means empty at this moment, not finished, so the loop ends on the count. A lost
        // append would make it spin forever.
        if (linkedListRemoveFirstObject(m_list) != nullptr) {
            ++taken;
        } else {
            std::this_thread::yield();
        }
    }
    for (std::thread& t : adders) {
        t.join();
    }
    EXPECT_EQ(linkedListGetCount(m_list), 0u);
}

TEST(ThreadErrnoTest, eachThreadHasItsOwn)
{
    threadErrno = 5;
    int other = -1;
    // Starting at -1 shows that the 0 was really read in the new thread and is not the 5 set by
    // its parent.
    std::thread t([&] { other = threadErrno; });
    t.join();
    EXPECT_EQ(other, 0);
    EXPECT_EQ(threadErrno, 5);
    threadErrno = 0;
}

} // namespace
