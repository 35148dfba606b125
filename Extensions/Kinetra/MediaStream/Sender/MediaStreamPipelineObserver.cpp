#include "MediaStreamPipelineObserver.h"

#include "MediaStreamManagerObserver.h"

namespace {

void put(std::vector<std::uint8_t>& bytes, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

} // namespace

MediaStreamPipelineObserver::MediaStreamPipelineObserver(std::weak_ptr<MediaStreamManagerObserver> manager, bool sliced,
                                                         SourceInfo slice)
    : m_manager(std::move(manager)), m_sliced(sliced), m_slice(std::move(slice))
{
}

std::vector<std::uint8_t> MediaStreamPipelineObserver::frameData(const Pipeline::EncodedData& chunk, bool sliced,
                                                                 const SourceInfo& slice, std::uint64_t frameNumber,
                                                                 std::uint64_t sliceCount)
{
    std::vector<std::uint8_t> bytes;
    const std::size_t size = chunk.dataBegin ? static_cast<std::size_t>(chunk.dataEnd - chunk.dataBegin) : 0;
    bytes.reserve(size + (sliced ? kTrailerSize : 0));
    if (size != 0)
        bytes.insert(bytes.end(), chunk.dataBegin, chunk.dataEnd);
    if (sliced) {
        const auto& rect = slice.rect;
        put(bytes, static_cast<std::uint32_t>(rect.left), 4);
        put(bytes, static_cast<std::uint32_t>(rect.top), 4);
        put(bytes, static_cast<std::uint32_t>(rect.width()), 4);
        put(bytes, static_cast<std::uint32_t>(rect.height()), 4);
        put(bytes, slice.id, 4);
        // A counter: its low 32 bits wrap by design.
        put(bytes, static_cast<std::uint32_t>(frameNumber), 4);
        put(bytes, sliceCount, 8);
    }
    return bytes;
}

void MediaStreamPipelineObserver::streamProduced(const Pipeline::EncodedData& chunk)
{
    const std::shared_ptr<MediaStreamManagerObserver> manager = m_manager.lock();
    if (!manager)
        return;
    const std::vector<std::uint8_t> data =
        frameData(chunk, m_sliced, m_slice, m_frameCount, manager->getStreamObserversCount());
    if (!manager->onStreamProduced(m_slice.id, data))
        requestFullUpdate();
    ++m_frameCount;
}

void MediaStreamPipelineObserver::onStreamStarted(const StreamInfo&)
{
    if (const auto manager = m_manager.lock())
        manager->onStreamStarted();
}

void MediaStreamPipelineObserver::onStreamStopped(int code, const std::string& text)
{
    if (const auto manager = m_manager.lock())
        manager->onStreamStopped(m_slice.id, static_cast<unsigned int>(code), text);
}

std::string MediaStreamPipelineObserver::getId()
{
    const auto manager = m_manager.lock();
    return manager ? manager->getId() : std::string();
}

void MediaStreamPipelineObserver::requestFullUpdate()
{
    requestFullVideoUpdate();
}
