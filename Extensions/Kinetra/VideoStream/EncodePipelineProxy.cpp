#include "EncodePipelineProxy.h"

#include "SenderProxyBinding.h"

EncodePipelineProxy::EncodePipelineProxy(const Ice::ObjectPrx& pipeline)
    : ObservableProxyBase(VideoStream::EncodePipelinePrx::uncheckedCast(pipeline))
{
}

void EncodePipelineProxy::requestNextFrame(bool fullUpdate, Ice::Short latency)
{
    m_proxy->requestNextFrame(fullUpdate, latency);
}

void EncodePipelineProxy::pause() { m_proxy->pause(); }

void EncodePipelineProxy::resume() { m_proxy->resume(); }

VideoInterfaces EncodePipelineProxy::getInterfaces() const
{
    const VideoStream::InterfaceMap offered = m_proxy->getInterfaces();
    return m_creators.convert(offered, SenderProxyBinding::connectionOf(m_proxy));
}

void EncodePipelineProxy::installInterfaceCreator(const std::string& name, InterfaceCreator creator)
{
    m_creators.install(name, std::move(creator));
}
