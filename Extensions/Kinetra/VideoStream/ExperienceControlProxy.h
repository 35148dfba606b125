#pragma once

#include "IVideoStreamInterfaceProxy.h"
#include "ObservableProxy.h"

#include <ExperienceAutomationIce.h>

// The receiver's wrapper of an encode pipeline's optional "ExperienceControl" interface, made
// from the offered untyped proxy (cast without a check). Calls are synchronous on the calling
// thread; Ice failures reach the caller unchanged.
class ExperienceControlProxy : public ObservableProxyBase<VideoStream::ExperienceControlPrx,
                                                          VideoStream::ExperienceObserverPrx, IVideoStreamInterfaceProxy> {
public:
    explicit ExperienceControlProxy(const Ice::ObjectPrx& control);

    // "ExperienceControlProxy".
    std::string getId() const override;
    virtual void activateAutomation(bool active);
    virtual void updateExperience(const VideoStream::ExperienceConfiguration& configuration);
    virtual void updateQuality(int quality);
    virtual void updateDesiredRate(int rate);
};
