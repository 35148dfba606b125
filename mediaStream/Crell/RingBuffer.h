#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

namespace Crell {

// A double-ended queue in one growing ring of slots. Unlike std::deque it keeps its storage when
// elements leave, so a queue that stays within its largest size allocates nothing. T must be
// default-constructible and copyable (it holds numbers and pointers here); an element that leaves
// is not destroyed until its slot is reused. Not thread-safe.
template <typename T> class RingBuffer {
public:
    RingBuffer() = default;
    RingBuffer(const RingBuffer& other) { *this = other; }
    RingBuffer& operator=(const RingBuffer& other)
    {
        if (this != &other) {
            clear();
            reserve(other.m_size);
            for (std::size_t i = 0; i < other.m_size; ++i)
                push_back(other[i]);
        }
        return *this;
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](std::size_t i) { return m_slots[(m_head + i) & m_mask]; }
    const T& operator[](std::size_t i) const { return m_slots[(m_head + i) & m_mask]; }
    T& front() { return (*this)[0]; }
    T& back() { return (*this)[m_size - 1]; }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[m_size - 1]; }

    void push_back(const T& value)
    {
        if (m_size == m_capacity)
            grow();
        m_slots[(m_head + m_size) & m_mask] = value;
        ++m_size;
    }
    // n elements at the back, in order, with one check of the room for them all, copied as the
    // two runs of slots they fill (up to the end of the ring, then from its start).
    void append(const T* values, std::size_t n)
    {
        if (n == 0)
            return;
        if (m_size + n > m_capacity)
            reserve(m_size + n);
        const std::size_t start = (m_head + m_size) & m_mask;
        const std::size_t first = std::min(n, m_capacity - start);
        std::copy(values, values + first, m_slots.get() + start);
        std::copy(values + first, values + n, m_slots.get());
        m_size += n;
    }
    // The slot keeps its old value until it is written again: the elements are numbers and
    // pointers whose owners keep track of them.
    void pop_front()
    {
        m_head = (m_head + 1) & m_mask;
        --m_size;
    }
    void pop_front(std::size_t n)
    {
        m_head = (m_head + n) & m_mask;
        m_size -= n;
    }
    void clear()
    {
        while (m_size)
            pop_front();
        m_head = 0;
    }

    // Capacities are powers of two, so that an index wraps with a mask.
    void reserve(std::size_t wanted)
    {
        if (wanted <= m_capacity)
            return;
        std::size_t capacity = 8;
        while (capacity < wanted)
            capacity *= 2;
        std::unique_ptr<T[]> grown(new T[capacity]);
        for (std::size_t i = 0; i < m_size; ++i)
            grown[i] = std::move((*this)[i]);
        m_slots = std::move(grown);
        m_capacity = capacity;
        m_mask = capacity - 1;
        m_head = 0;
    }

private:
    // Out of line, so that a push_back that has room costs a compare and a store where it is
    // called: the ring grows only until it is as long as it ever was.
    __attribute__((noinline)) void grow() { reserve(m_capacity ? m_capacity * 2 : 8); }

    std::unique_ptr<T[]> m_slots;
    std::size_t m_capacity = 0;
    std::size_t m_mask = 0;
    std::size_t m_head = 0;
    std::size_t m_size = 0;
};

} // namespace Crell
