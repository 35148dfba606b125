#pragma once

#include <cstddef>
#include <vector>

namespace Utilities {
namespace Math {

// A double-ended queue over one growable array: appends at the back, removes at the front, and
// allocates only when it outgrows its largest size so far, so a window that stays the same size
// allocates nothing per sample.
template <typename T> class SampleRing {
public:
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    std::size_t capacity() const { return m_items.size(); }

    const T& front() const { return m_items[m_head]; }
    const T& back() const { return m_items[index(m_count - 1)]; }

    void pushBack(const T& item)
    {
        if (m_count == m_items.size()) {
            grow(m_items.empty() ? 16 : m_items.size() * 2);
        }
        m_items[index(m_count)] = item;
        ++m_count;
    }

    void popFront()
    {
        m_head = index(1);
        --m_count;
    }

    // Room for count items before the next growth; never shrinks.
    void reserve(std::size_t count)
    {
        if (count > m_items.size()) {
            grow(count);
        }
    }

    void clear()
    {
        m_head = 0;
        m_count = 0;
    }

private:
    std::size_t index(std::size_t offset) const { return (m_head + offset) % m_items.size(); }

    void grow(std::size_t capacity)
    {
        std::vector<T> larger(capacity);
        for (std::size_t i = 0; i < m_count; ++i) {
            larger[i] = m_items[index(i)];
        }
        m_items.swap(larger);
        m_head = 0;
    }

    std::vector<T> m_items;
    std::size_t m_head = 0;
    std::size_t m_count = 0;
};

} // namespace Math
} // namespace Utilities
