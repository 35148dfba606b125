#pragma once

#include "Extensions/Kinetra/VideoStream/IObserverInterface.h"

#include <ExperienceAutomationIce.h>

// A pipeline's experience control as its servant sees it; called on Ice server threads.
class IExperienceControl : public IObserverInterface<VideoStream::ExperienceObserverPrx> {
public:
    virtual void activateAutomation(bool on) = 0;
    virtual void updateExperience(const VideoStream::ExperienceConfiguration& configuration) = 0;
    virtual void updateQuality(int quality) = 0;
    virtual void updateDesiredRate(int rate) = 0;
};
