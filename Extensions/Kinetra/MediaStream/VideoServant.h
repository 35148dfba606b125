#pragma once

#include <IMediaPlane.h>

#include <memory>

namespace KinetraMediaStream {

class ClientPipelineManager;

// The receiver's MediaStream::IMediaPlane: the sender pushes one video unit per two-way call.
// Each unit is checked (a generation of two values, a slice count of at least 1) and handed to the
// pipeline manager; a unit the manager refuses fails the sender's call with the reason. Ice
// dispatch threads, several at once. The servant shares the manager, so a call still in dispatch when the
// servant is removed finds it alive.
class VideoServant : public MediaStream::IMediaPlane {
public:
    explicit VideoServant(std::shared_ptr<ClientPipelineManager> manager);

    void sendData(const MediaStream::StreamSequence& sequence, Ice::Byte sliceId, Ice::Byte sliceCount,
                  const MediaStream::MediaData& data, const Ice::Current& current) override;

private:
    std::shared_ptr<ClientPipelineManager> m_manager;
};

} // namespace KinetraMediaStream
