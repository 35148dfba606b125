#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <type_traits>

namespace Crell {

// A standard allocator for node containers (set, map, list) that keeps freed single nodes in a
// free list per node type and hands them out again, so that a container whose size stays within
// its peak allocates nothing. Nodes are never returned to the system. Without a Tag any thread may
// allocate and free (the free list has its own lock); with a Tag, every container using that Tag
// is guarded by one lock of its owner's, which then guards the free list as well.
template <typename T, typename Tag = void> class NodePoolAllocator {
public:
    typedef T value_type;

    NodePoolAllocator() noexcept = default;
    template <typename U> NodePoolAllocator(const NodePoolAllocator<U, Tag>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (n == 1) {
            Lock guard(pool().mutex);
            if (FreeNode* node = pool().head) {
                pool().head = node->next;
                return reinterpret_cast<T*>(node);
            }
        }
        return static_cast<T*>(::operator new(n * sizeof(Slot)));
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n != 1) {
            ::operator delete(p);
            return;
        }
        FreeNode* node = reinterpret_cast<FreeNode*>(p);
        Lock guard(pool().mutex);
        node->next = pool().head;
        pool().head = node;
    }

    template <typename U> bool operator==(const NodePoolAllocator<U, Tag>&) const noexcept { return true; }
    template <typename U> bool operator!=(const NodePoolAllocator<U, Tag>&) const noexcept { return false; }

private:
    struct FreeNode {
        FreeNode* next;
    };
    union Slot {
        FreeNode node;
        alignas(T) unsigned char bytes[sizeof(T)];
    };
    // Takes the pool's own mutex only for untagged pools.
    struct Lock {
        explicit Lock(std::mutex& mutex) : m_mutex(std::is_void<Tag>::value ? &mutex : nullptr)
        {
            if (m_mutex)
                m_mutex->lock();
        }
        ~Lock()
        {
            if (m_mutex)
                m_mutex->unlock();
        }
        std::mutex* m_mutex;
    };
    struct Pool {
        std::mutex mutex;
        FreeNode* head = nullptr;
    };
    // Never destroyed: containers with static lifetime free their nodes after exit's destructors.
    static Pool& pool()
    {
        static Pool* instance = new Pool;
        return *instance;
    }
};

} // namespace Crell
