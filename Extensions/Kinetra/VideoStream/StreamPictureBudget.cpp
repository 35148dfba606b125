#include "StreamPictureBudget.h"

#include "utilities/Exception.h"

#include <algorithm>

void StreamPictureBudget::start(const void* owner, std::uint64_t pixels, const std::string& what)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    charge(owner, pixels, what);
}

void StreamPictureBudget::grow(const void* owner, std::uint64_t pixels, const std::string& what)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_charges.find(owner);
    // A smaller picture costs nothing more: the decoder may still hold the larger one's frames.
    if (found != m_charges.end() && pixels <= found->second)
        return;
    charge(owner, pixels, what);
}

void StreamPictureBudget::charge(const void* owner, std::uint64_t pixels, const std::string& what)
{
    const auto found = m_charges.find(owner);
    if (found == m_charges.end() && m_charges.size() >= m_limits.maxPipelines)
        throw Utilities::Exception("StreamPictureBudget - " + what + " would be one decode pipeline past the " +
                                   std::to_string(m_limits.maxPipelines) + " a connection may make");
    const std::uint64_t others = m_inUse - (found == m_charges.end() ? 0 : found->second);
    if (pixels > m_limits.maxPixels - std::min(others, m_limits.maxPixels))
        throw Utilities::Exception("StreamPictureBudget - " + what + " declares a picture of " +
                                   std::to_string(pixels) + " pixels, past the connection's " +
                                   std::to_string(m_limits.maxPixels) + "-pixel budget (" + std::to_string(others) +
                                   " in use by its other pipelines)");
    m_charges[owner] = pixels;
    m_inUse = others + pixels;
}

void StreamPictureBudget::release(const void* owner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_charges.find(owner);
    if (found == m_charges.end())
        return;
    m_inUse -= found->second;
    m_charges.erase(found);
}

std::size_t StreamPictureBudget::pipelines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_charges.size();
}

std::uint64_t StreamPictureBudget::pixelsInUse() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inUse;
}
