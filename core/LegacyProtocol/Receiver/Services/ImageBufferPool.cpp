#include "core/LegacyProtocol/Receiver/Services/ImageBufferPool.h"

#include <utility>

ImageBufferPool::ImageBufferPool() : ImageBufferPool(Limits()) {}

ImageBufferPool::ImageBufferPool(Limits limits) : m_limits(limits)
{
    m_kept.reserve(m_limits.maxBuffers);
}

std::vector<unsigned char> ImageBufferPool::copy(const unsigned char* begin, const unsigned char* end)
{
    const std::size_t size = static_cast<std::size_t>(end - begin);
    std::vector<unsigned char> buffer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::size_t chosen = m_kept.size();
        for (std::size_t i = 0; i < m_kept.size(); ++i) {
            const std::size_t capacity = m_kept[i].capacity();
            if (chosen == m_kept.size()) {
                chosen = i;
                continue;
            }
            const std::size_t best = m_kept[chosen].capacity();
            const bool fits = capacity >= size;
            const bool bestFits = best >= size;
            // A fitting buffer beats one that must grow; among fitting ones the smallest wins,
            // among the others the largest (it grows least).
            if ((fits && (!bestFits || capacity < best)) || (!fits && !bestFits && capacity > best)) {
                chosen = i;
            }
        }
        if (chosen < m_kept.size()) {
            buffer.swap(m_kept[chosen]);
            m_keptBytes -= buffer.capacity();
            m_kept[chosen].swap(m_kept.back());
            m_kept.pop_back();
        }
    }
    // No zero-fill: assign copies into the capacity the buffer already has.
    buffer.assign(begin, end);
    return buffer;
}

void ImageBufferPool::recycle(std::vector<unsigned char>&& buffer)
{
    std::vector<unsigned char> dropped;
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::size_t capacity = buffer.capacity();
    if (capacity == 0 || m_kept.size() >= m_limits.maxBuffers || m_keptBytes + capacity > m_limits.maxBytes) {
        // Freed after the lock is released.
        dropped.swap(buffer);
        return;
    }
    m_keptBytes += capacity;
    m_kept.push_back(std::move(buffer));
}

std::size_t ImageBufferPool::keptBuffers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_kept.size();
}

std::size_t ImageBufferPool::keptBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_keptBytes;
}
