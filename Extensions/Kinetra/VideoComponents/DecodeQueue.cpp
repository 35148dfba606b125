#include "DecodeQueue.h"

#include <utility>

DecodeQueue::DecodeQueue(std::size_t capacity) : m_items(capacity) {}

void DecodeQueue::growIfFull()
{
    if (m_count < m_items.size())
        return;
    std::vector<DecoderData> larger(m_items.empty() ? 16 : m_items.size() * 2);
    for (std::size_t i = 0; i < m_count; ++i)
        larger[i] = std::move((*this)[i]);
    m_items.swap(larger);
    m_head = 0;
}

void DecodeQueue::push_back(DecoderData unit)
{
    emplace_back() = std::move(unit);
}

DecoderData& DecodeQueue::emplace_back()
{
    growIfFull();
    ++m_count;
    DecoderData& unit = back();
    unit = DecoderData();
    return unit;
}

void DecodeQueue::push_front(DecoderData unit)
{
    growIfFull();
    m_head = (m_head + m_items.size() - 1) % m_items.size();
    ++m_count;
    front() = std::move(unit);
}

void DecodeQueue::pop_front()
{
    front() = DecoderData();
    m_head = (m_head + 1) % m_items.size();
    --m_count;
}

DecodeQueue::iterator DecodeQueue::erase(iterator first, iterator last)
{
    const std::size_t from = first.index();
    const std::size_t removed = last.index() - from;
    if (removed == 0)
        return first;
    for (std::size_t i = from; i + removed < m_count; ++i)
        (*this)[i] = std::move((*this)[i + removed]);
    for (std::size_t i = m_count - removed; i < m_count; ++i)
        (*this)[i] = DecoderData();
    m_count -= removed;
    return iterator(this, from);
}

void DecodeQueue::clear()
{
    while (!empty())
        pop_front();
    m_head = 0;
}
