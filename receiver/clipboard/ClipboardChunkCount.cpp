#include "receiver/clipboard/ClipboardChunkCount.h"

#include <utility>

namespace OrvClipboard {

ClipboardChunkCount::ClipboardChunkCount(std::size_t maxContentBytes) : m_maxContentBytes(maxContentBytes) {}

ClipboardChunkCount::Result ClipboardChunkCount::refuse(std::string reason)
{
    reset();
    m_error = std::move(reason);
    return Result::Refused;
}

ClipboardChunkCount::Result ClipboardChunkCount::add(const ClipboardData& chunk)
{
    m_error.clear();
    if (chunk.data.empty()) {
        return refuse("chunk without data");
    }
    if (chunk.size < 0) {
        return refuse("chunk size " + std::to_string(chunk.size) + " is negative");
    }
    if (chunk.sizeRemaining < 0) {
        return refuse("chunk sizeRemaining " + std::to_string(chunk.sizeRemaining) + " is negative");
    }
    if (static_cast<std::size_t>(chunk.size) != chunk.data.size()) {
        return refuse("chunk size " + std::to_string(chunk.size) + " differs from its " +
                      std::to_string(chunk.data.size()) + " data bytes");
    }
    // Computed wide: size + sizeRemaining of two 32-bit fields may not fit in 32 bits.
    const long long total = static_cast<long long>(chunk.size) + chunk.sizeRemaining;
    if (m_expected != 0 && total != m_expected) {
        // The hub tells of an abandoned transfer with an empty chunk and the owner resets on a new
        // announcement, so a chunk that does not continue the count is a peer's error: the
        // transfer goes with it.
        return refuse("chunk size + sizeRemaining " + std::to_string(total) + " differs from the " +
                      std::to_string(m_expected) + " bytes the transfer still expects");
    }
    if (m_expected == 0) {
        if (static_cast<unsigned long long>(total) > m_maxContentBytes) {
            return refuse("announced content size " + std::to_string(total) + " exceeds the limit of " +
                          std::to_string(m_maxContentBytes) + " bytes");
        }
        m_total = total;
    }
    m_expected = chunk.sizeRemaining;
    return chunk.sizeRemaining != 0 ? Result::Waiting : Result::Complete;
}

} // namespace OrvClipboard
