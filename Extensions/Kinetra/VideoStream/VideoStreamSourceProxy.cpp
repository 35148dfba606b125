/*
 * Fetches wire values from the sender with blocking calls and converts them using the connection
 * of m_proxy. The interface map goes through the creator table instead of DomainConversions, so
 * what getInterfaces can build depends on the creators installed before it is called.
 */
#include "VideoStreamSourceProxy.h"

#include "DomainConversions.h"
#include "SenderProxyBinding.h"

VideoStreamSourceProxy::VideoStreamSourceProxy(VideoStream::VideoStreamSourcePrx proxy)
    : ObservableProxyBase(std::move(proxy))
{
}

DomainPipelineConfigurations VideoStreamSourceProxy::getConfigurations()
{
    // The wire map is a local copy; the conversion starts only once the whole reply has arrived.
    const VideoStream::PipelineConfigurationMap configurations = m_proxy->getConfigurations();
    return DomainConversions::pipelines(configurations, SenderProxyBinding::connectionOf(m_proxy));
}

DomainPipelineConfiguration VideoStreamSourceProxy::getConfiguration(const std::string& name)
{
    const VideoStream::PipelineConfiguration configuration = m_proxy->getConfiguration(name);
    return DomainConversions::pipeline(configuration, SenderProxyBinding::connectionOf(m_proxy));
}

VideoInterfaces VideoStreamSourceProxy::getInterfaces()
{
    const VideoStream::InterfaceMap offered = m_proxy->getInterfaces();
    return m_creators.convert(offered, SenderProxyBinding::connectionOf(m_proxy));
}

void VideoStreamSourceProxy::installInterfaceCreator(const std::string& name, InterfaceCreator creator)
{
    m_creators.install(name, std::move(creator));
}
