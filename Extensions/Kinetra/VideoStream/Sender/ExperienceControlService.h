#pragma once

#include "IExperienceControl.h"

#include "Extensions/Kinetra/VideoStream/IObservable.h"

#include <memory>
#include <utility>

// The servant of a pipeline's experience control: forwards every Slice operation unchanged to its domain
// object, which checks, locks and reports; observer registration is IObservable's. Ice server threads.
class ExperienceControlService
    : public IObservable<VideoStream::ExperienceControl, VideoStream::ExperienceObserverPrx> {
public:
    explicit ExperienceControlService(std::shared_ptr<IExperienceControl> object)
        : IObservable(object), m_object(std::move(object))
    {
    }
    void activateAutomation(bool on, const Ice::Current&) override { m_object->activateAutomation(on); }
    void updateExperience(const VideoStream::ExperienceConfiguration& configuration, const Ice::Current&) override
    {
        m_object->updateExperience(configuration);
    }
    void updateQuality(Ice::Int quality, const Ice::Current&) override { m_object->updateQuality(quality); }
    void updateDesiredRate(Ice::Int rate, const Ice::Current&) override { m_object->updateDesiredRate(rate); }

private:
    std::shared_ptr<IExperienceControl> m_object;
};
