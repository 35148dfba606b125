#pragma once

#include "IEncodePipelineObserver.h"

#include <VideoStreamSourceIce.h>

#include <memory>

// The receiver's servant of VideoStream::EncodePipelineObserver: hands the stream notices to the
// domain observer, each encoded unit copied once into a DecoderData and each offered interface
// bound to the connection the notice arrived on. Runs on Ice server threads; holds no lock. An
// exception of the observer goes to the Ice runtime.
class EncodePipelineObserverService : public VideoStream::EncodePipelineObserver {
public:
    explicit EncodePipelineObserverService(std::shared_ptr<IEncodePipelineObserver> observer);

    void onStreamStarted(const VideoStream::StreamInfo& info, const Ice::Current& current) override;
    void onStreamStopped(Ice::Int code, const std::string& reason, const Ice::Current& current) override;
    void onStreamUpdated(Ice::Byte codec, const VideoStream::ByteSeq& header, const VideoStream::ByteSeq& payload,
                         const Ice::Current& current) override;
    void onInterfacesChanged(const VideoStream::InterfaceMap& interfaces, const Ice::Current& current) override;

private:
    std::shared_ptr<IEncodePipelineObserver> m_observer;
};
