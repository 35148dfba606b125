#include "EncodePipelineObserverProxy.h"

#include "core/LegacyProtocol/WireByteView.h"

EncodePipelineObserverProxy::EncodePipelineObserverProxy(VideoStream::EncodePipelineObserverPrx proxy,
                                                         ConnectionHolder holder)
    : m_proxy(std::move(proxy)), m_failures(std::make_shared<ReceiverCallReporter>(std::move(holder)))
{
    // The outcomes are read through the proxy the result names: this object may be gone by then.
    m_started = m_failures->callback([](const Ice::AsyncResultPtr& result) {
        VideoStream::EncodePipelineObserverPrx::uncheckedCast(result->getProxy())->end_onStreamStarted(result);
    });
    m_stopped = m_failures->callback([](const Ice::AsyncResultPtr& result) {
        VideoStream::EncodePipelineObserverPrx::uncheckedCast(result->getProxy())->end_onStreamStopped(result);
    });
    m_updated = m_failures->callback([](const Ice::AsyncResultPtr& result) {
        VideoStream::EncodePipelineObserverPrx::uncheckedCast(result->getProxy())->end_onStreamUpdated(result);
    });
}

EncodePipelineObserverProxy::~EncodePipelineObserverProxy()
{
    m_failures->close();
}

Ice::AsyncResultPtr EncodePipelineObserverProxy::onStreamStarted(const VideoStream::StreamInfo& info)
{
    return m_proxy->begin_onStreamStarted(info, m_started);
}

Ice::AsyncResultPtr EncodePipelineObserverProxy::onStreamStopped(int code, const std::string& text)
{
    return m_proxy->begin_onStreamStopped(code, text, m_stopped);
}

Ice::AsyncResultPtr EncodePipelineObserverProxy::onStreamUpdated(const Pipeline::EncodedData& chunk)
{
    return m_proxy->begin_onStreamUpdated(static_cast<Ice::Byte>(chunk.codecId),
                                          LegacyProtocol::WireByteView(chunk.header),
                                          LegacyProtocol::WireByteView(chunk.dataBegin, chunk.dataEnd), m_updated);
}

void EncodePipelineObserverProxy::onInterfacesChanged(const VideoStream::InterfaceMap& interfaces)
{
    m_proxy->onInterfacesChanged(interfaces);
}
