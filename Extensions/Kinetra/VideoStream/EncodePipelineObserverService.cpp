#include "EncodePipelineObserverService.h"

#include "PushedInterfaces.h"

EncodePipelineObserverService::EncodePipelineObserverService(std::shared_ptr<IEncodePipelineObserver> observer)
    : m_observer(std::move(observer))
{
}

void EncodePipelineObserverService::onStreamStarted(const VideoStream::StreamInfo& info, const Ice::Current&)
{
    m_observer->onStreamStarted(info);
}

void EncodePipelineObserverService::onStreamStopped(Ice::Int code, const std::string& reason, const Ice::Current&)
{
    m_observer->onStreamStopped(code, reason);
}

void EncodePipelineObserverService::onStreamUpdated(Ice::Byte codec, const VideoStream::ByteSeq& header,
                                                    const VideoStream::ByteSeq& payload, const Ice::Current&)
{
    // The record's timer starts as it is made, so the unit's age counts from its arrival,
    // before the copies.
    DecoderData data;
    data.codec = codec;
    data.sideData.assign(header.begin(), header.end());
    data.data.assign(payload.begin(), payload.end());
    m_observer->onStreamUpdated(std::move(data));
}

void EncodePipelineObserverService::onInterfacesChanged(const VideoStream::InterfaceMap& interfaces,
                                                        const Ice::Current& current)
{
    m_observer->onInterfacesChanged(pushedInterfaces(*m_observer, interfaces, current.con));
}
