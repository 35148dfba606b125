#pragma once

#include <cstddef>
#include <mutex>
#include <new>

namespace Crell {

// A standard allocator for node containers (set, map, list) that keeps freed single nodes in a
// free list per node type and hands them out again, so that a container whose size stays within
// its peak allocates nothing. Nodes are never returned to the system. Any thread may allocate and
// free; the free list has its own lock.
template <typename T>
class NodePoolAllocator {
public:
    typedef T value_type;

    NodePoolAllocator() noexcept = default;
    template <typename U>
    NodePoolAllocator(const NodePoolAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n == 1) {
            std::lock_guard<std::mutex> guard(pool().mutex);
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
        std::lock_guard<std::mutex> guard(pool().mutex);
        node->next = pool().head;
        pool().head = node;
    }

    template <typename U>
    bool operator==(const NodePoolAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const NodePoolAllocator<U>&) const noexcept
    {
        return false;
    }

private:
    struct FreeNode {
        FreeNode* next;
    };
    union Slot {
        FreeNode node;
        alignas(T) unsigned char bytes[sizeof(T)];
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
