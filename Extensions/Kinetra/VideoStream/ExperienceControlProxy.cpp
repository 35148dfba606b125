#include "ExperienceControlProxy.h"

#include <Ice/Ice.h>

namespace {

// Collects the answer of one queued quality change; only a failure is of interest.
class QualityCompletion : public IceUtil::Shared {
public:
    QualityCompletion(VideoStream::ExperienceControlPrx proxy, std::function<void(const std::string&)> onFailure)
        : m_proxy(std::move(proxy)), m_onFailure(std::move(onFailure))
    {
    }
    void completed(const Ice::AsyncResultPtr& result)
    {
        try {
            m_proxy->end_updateQuality(result);
        } catch (const std::exception& failure) {
            if (m_onFailure) {
                m_onFailure(failure.what());
            }
        }
    }

private:
    VideoStream::ExperienceControlPrx m_proxy;
    std::function<void(const std::string&)> m_onFailure;
};

} // namespace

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

void ExperienceControlProxy::updateQualityAsync(int quality, std::function<void(const std::string&)> onFailure)
{
    IceUtil::Handle<QualityCompletion> completion = new QualityCompletion(m_proxy, std::move(onFailure));
    m_proxy->begin_updateQuality(quality, Ice::newCallback(completion, &QualityCompletion::completed));
}

void ExperienceControlProxy::updateDesiredRate(int rate) { m_proxy->updateDesiredRate(rate); }
