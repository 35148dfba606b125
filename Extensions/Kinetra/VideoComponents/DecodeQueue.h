#pragma once

#include "DecoderData.h"

#include <cstddef>
#include <vector>

// The decode sink's queue of units, oldest first, with the part of a deque's interface the queue
// examiners use. A ring over one array that grows when it is full and never shrinks: a queue that
// stays within the longest it has been allocates nothing per unit, and a unit taken out leaves
// its place without bytes of its own.
//
// Not thread-safe; the sink guards it with its queue lock.
class DecodeQueue {
public:
    template <typename Queue, typename Unit> class Iterator {
    public:
        Iterator(Queue* queue, std::size_t index) : m_queue(queue), m_index(index) {}
        Unit& operator*() const { return (*m_queue)[m_index]; }
        Unit* operator->() const { return &(*m_queue)[m_index]; }
        Iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        Iterator operator+(std::ptrdiff_t n) const { return Iterator(m_queue, m_index + static_cast<std::size_t>(n)); }
        std::ptrdiff_t operator-(const Iterator& other) const
        {
            return static_cast<std::ptrdiff_t>(m_index) - static_cast<std::ptrdiff_t>(other.m_index);
        }
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }
        bool operator!=(const Iterator& other) const { return m_index != other.m_index; }
        std::size_t index() const { return m_index; }

    private:
        Queue* m_queue;
        std::size_t m_index;
    };
    using iterator = Iterator<DecodeQueue, DecoderData>;
    using const_iterator = Iterator<const DecodeQueue, const DecoderData>;

    DecodeQueue() = default;
    // Room for capacity units before the first growth.
    explicit DecodeQueue(std::size_t capacity);

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    std::size_t capacity() const { return m_items.size(); }

    DecoderData& operator[](std::size_t i) { return m_items[slot(i)]; }
    const DecoderData& operator[](std::size_t i) const { return m_items[slot(i)]; }
    DecoderData& front() { return m_items[m_head]; }
    const DecoderData& front() const { return m_items[m_head]; }
    DecoderData& back() { return (*this)[m_count - 1]; }

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, m_count); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_count); }

    void push_back(DecoderData unit);
    DecoderData& emplace_back();
    void push_front(DecoderData unit);
    // Releases the front unit's bytes along with its place.
    void pop_front();
    // Removes the units from first up to last, keeping the order of the rest.
    iterator erase(iterator first, iterator last);
    iterator erase(iterator position) { return erase(position, position + 1); }
    void clear();

private:
    std::size_t slot(std::size_t i) const { return (m_head + i) % m_items.size(); }
    void growIfFull();

    std::vector<DecoderData> m_items;
    std::size_t m_head = 0;
    std::size_t m_count = 0;
};
