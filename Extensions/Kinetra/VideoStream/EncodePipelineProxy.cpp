#include "EncodePipelineProxy.h"

#include "QueuedCallCompletion.h"
#include "SenderProxyBinding.h"

EncodePipelineProxy::EncodePipelineProxy(const Ice::ObjectPrx& pipeline)
    : ObservableProxyBase(VideoStream::EncodePipelinePrx::uncheckedCast(pipeline))
{
}

void EncodePipelineProxy::requestNextFrame(bool fullUpdate, Ice::Short latency)
{
    m_proxy->requestNextFrame(fullUpdate, latency);
}

void EncodePipelineProxy::requestNextFrameAsync(bool fullUpdate, Ice::Short latency,
                                                std::function<void(const std::string&)> onFailure)
{
    const VideoStream::EncodePipelinePrx proxy = m_proxy;
    m_proxy->begin_requestNextFrame(
        fullUpdate, latency,
        QueuedCallCompletion::callback(
            [proxy](const Ice::AsyncResultPtr& result) { proxy->end_requestNextFrame(result); }, std::move(onFailure)));
}

void EncodePipelineProxy::pause()
{
    m_proxy->pause();
}

void EncodePipelineProxy::resume()
{
    m_proxy->resume();
}

VideoInterfaces EncodePipelineProxy::getInterfaces() const
{
    const VideoStream::InterfaceMap offered = m_proxy->getInterfaces();
    return m_creators.convert(offered, SenderProxyBinding::connectionOf(m_proxy));
}

void EncodePipelineProxy::installInterfaceCreator(const std::string& name, InterfaceCreator creator)
{
    m_creators.install(name, std::move(creator));
}
