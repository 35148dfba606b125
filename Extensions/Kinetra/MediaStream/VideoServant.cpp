#include "VideoServant.h"

#include "ClientPipelineManager.h"

#include <utility>

namespace KinetraMediaStream {

VideoServant::VideoServant(std::shared_ptr<ClientPipelineManager> manager) : m_manager(std::move(manager)) {}

void VideoServant::sendData(const MediaStream::StreamSequence& sequence, Ice::Byte sliceId, Ice::Byte sliceCount,
                            const MediaStream::MediaData& data, const Ice::Current&)
{
    if (sequence.size() < 2)
        throw InvalidUnitException("MediaStream video unit: sequence of " + std::to_string(sequence.size()) +
                                   " values, 2 needed");
    const std::vector<long long> generation{static_cast<long long>(sequence[0]), static_cast<long long>(sequence[1])};
    // The unit is the bulk of the stream; it was copied once, out of the message buffer, into the
    // dispatcher's own (non-const) argument, which nothing reads after this call. It is moved on
    // from there instead of being copied a second time.
    auto& bytes = const_cast<MediaStream::MediaData&>(data);
    m_manager->onVideoUpdate(generation, sliceId, sliceCount, std::move(static_cast<std::vector<Ice::Byte>&>(bytes)));
}

} // namespace KinetraMediaStream
