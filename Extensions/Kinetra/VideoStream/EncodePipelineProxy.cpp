#include "EncodePipelineProxy.h"

#include "SenderProxyBinding.h"

#include <Ice/Ice.h>

namespace {

// Collects the answer of one queued frame request; only a failure is of interest.
class FrameRequestCompletion : public IceUtil::Shared {
public:
    FrameRequestCompletion(VideoStream::EncodePipelinePrx proxy, std::function<void(const std::string&)> onFailure)
        : m_proxy(std::move(proxy)), m_onFailure(std::move(onFailure))
    {
    }
    void completed(const Ice::AsyncResultPtr& result)
    {
        try {
            m_proxy->end_requestNextFrame(result);
        } catch (const std::exception& failure) {
            if (m_onFailure) {
                m_onFailure(failure.what());
            }
        }
    }

private:
    VideoStream::EncodePipelinePrx m_proxy;
    std::function<void(const std::string&)> m_onFailure;
};

} // namespace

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
    IceUtil::Handle<FrameRequestCompletion> completion = new FrameRequestCompletion(m_proxy, std::move(onFailure));
    m_proxy->begin_requestNextFrame(fullUpdate, latency,
                                    Ice::newCallback(completion, &FrameRequestCompletion::completed));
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
