#pragma once

#include "mediaStream/Morvel/Media.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Morvel {

// A media's header in the memory manager, beside the object: the framework reads and writes its
// priority, origin and reference count on every hand-off, so the framework's own sources see its
// layout and those accessors compile to a load or a store instead of a call.
constexpr std::size_t kTypeLength = 32;
constexpr std::size_t kStateHeader = 80;
constexpr std::size_t kPerBuffer = 16;
// Rows of the counts by type: each type name has a row of its own, except that every type beyond
// the first kTypeRows - 1 shares the last one.
constexpr std::size_t kTypeRows = 256;
constexpr std::uint16_t kSharedTypeRow = kTypeRows - 1;

struct MediaBuffer {
    std::uint32_t size;
    void* storage;
};
static_assert(sizeof(MediaBuffer) == kPerBuffer, "a buffer entry is 16 bytes");

struct MediaState {
    std::uint32_t stateSize;
    char type[kTypeLength];
    std::atomic<std::uint32_t> references;
    std::int64_t priority;
    std::int64_t birthTime;
    std::int64_t originTime;
    std::uint32_t numBuffers;
    // The media's row in the counts of existing medias by type, and whether it is counted. They
    // sit in the header's padding: the buffers still start at byte 80.
    std::uint16_t typeRow;
    std::uint8_t counted;

    MediaBuffer* buffers() { return reinterpret_cast<MediaBuffer*>(reinterpret_cast<char*>(this) + kStateHeader); }
    const MediaBuffer* buffers() const
    {
        return reinterpret_cast<const MediaBuffer*>(reinterpret_cast<const char*>(this) + kStateHeader);
    }
};
static_assert(sizeof(MediaState) <= kStateHeader, "the state header fits in 80 bytes");

inline std::int64_t MediaFriend::priority(const Media* media)
{
    return media->m_state->priority;
}

inline std::int64_t MediaFriend::originTime(const Media* media)
{
    return media->m_state->originTime;
}

inline const char* MediaFriend::type(const Media* media)
{
    return media->m_state->type;
}

inline std::uint16_t MediaFriend::typeRow(const Media* media)
{
    return media->m_state->typeRow;
}

inline void MediaFriend::setPriority(Media* media, std::int64_t priority)
{
    media->m_state->priority = priority;
}

inline void MediaFriend::setOriginTime(Media* media, std::int64_t originTime)
{
    media->m_state->originTime = originTime;
}

inline void MediaFriend::beginUsage(Media* media)
{
    // A media that is pushed is held already: only a count that was zero needs the live set.
    if (media->m_state->references.fetch_add(1) == 0)
        beginFirstUsage(media);
}

} // namespace Morvel
