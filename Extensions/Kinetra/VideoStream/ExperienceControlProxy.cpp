#include "ExperienceControlProxy.h"

#include "QueuedCallCompletion.h"

ExperienceControlProxy::ExperienceControlProxy(const Ice::ObjectPrx& control)
    : ObservableProxyBase(VideoStream::ExperienceControlPrx::uncheckedCast(control))
{
}

std::string ExperienceControlProxy::getId() const
{
    return "ExperienceControlProxy";
}

void ExperienceControlProxy::activateAutomation(bool active)
{
    m_proxy->activateAutomation(active);
}

void ExperienceControlProxy::updateExperience(const VideoStream::ExperienceConfiguration& configuration)
{
    m_proxy->updateExperience(configuration);
}

void ExperienceControlProxy::updateQuality(int quality)
{
    m_proxy->updateQuality(quality);
}

void ExperienceControlProxy::updateQualityAsync(int quality, std::function<void(const std::string&)> onFailure)
{
    const VideoStream::ExperienceControlPrx proxy = m_proxy;
    m_proxy->begin_updateQuality(
        quality,
        QueuedCallCompletion::callback([proxy](const Ice::AsyncResultPtr& result) { proxy->end_updateQuality(result); },
                                       std::move(onFailure)));
}

void ExperienceControlProxy::updateDesiredRate(int rate)
{
    m_proxy->updateDesiredRate(rate);
}
