#pragma once

#include "IIntrusiveRefCount.h"

#include <atomic>
#include <cstdint>

namespace Utilities {

// The counter itself, 0 after construction. Never deletes the object: the intrusive pointer does.
class IntrusiveRefCount : public virtual IIntrusiveRefCount {
public:
    IntrusiveRefCount() = default;
    IntrusiveRefCount(const IntrusiveRefCount&) : m_count(0) {}
    IntrusiveRefCount& operator=(const IntrusiveRefCount&) { return *this; }

    int refCount() const override { return m_count.load(); }
    void addRef() override { m_count.fetch_add(1); }
    int removeRef() override { return m_count.fetch_sub(1) - 1; }

private:
    std::atomic<std::int32_t> m_count{0};
};

} // namespace Utilities
