#include "PipelineControlProxy.h"

#include "DomainConversions.h"
#include "SenderProxyBinding.h"

PipelineControlProxy::PipelineControlProxy(const Ice::ObjectPrx& control)
    : m_proxy(VideoStream::PipelineControlPrx::uncheckedCast(control))
{
}

std::string PipelineControlProxy::getId() const
{
    return "PipelineControlProxy";
}

DomainPipelineConfiguration
PipelineControlProxy::createEncodePipeline(const std::string& name,
                                           const VideoStream::EncodeConfigurationSeq& configurations)
{
    const VideoStream::PipelineConfiguration created = m_proxy->createEncodePipeline(name, configurations);
    return DomainConversions::pipeline(created, SenderProxyBinding::connectionOf(m_proxy));
}

void PipelineControlProxy::removeEncodePipeline(const std::string& name)
{
    m_proxy->removeEncodePipeline(name);
}
