#include "ExperienceControlProxy.h"

ExperienceControlProxy::ExperienceControlProxy(const Ice::ObjectPrx& control)
    : ObservableProxyBase(VideoStream::ExperienceControlPrx::uncheckedCast(control))
{
}

std::string ExperienceControlProxy::getId() const { return "ExperienceControlProxy"; }

void ExperienceControlProxy::activateAutomation(bool active) { m_proxy->activateAutomation(active); }

void ExperienceControlProxy::updateExperience(const VideoStream::ExperienceConfiguration& configuration)
{
    m_proxy->updateExperience(configuration);
}

void ExperienceControlProxy::updateQuality(int quality) { m_proxy->updateQuality(quality); }

void ExperienceControlProxy::updateDesiredRate(int rate) { m_proxy->updateDesiredRate(rate); }
