#pragma once

#include "IVideoStreamInterfaceProxy.h"
#include "ObservableProxy.h"

#include <ExperienceAutomationIce.h>

#include <functional>
#include <string>

// The receiver's wrapper of an encode pipeline's optional "ExperienceControl" interface, made
// from the offered untyped proxy (cast without a check). Calls are synchronous on the calling
// thread; Ice failures reach the caller unchanged.
class ExperienceControlProxy
    : public ObservableProxyBase<VideoStream::ExperienceControlPrx, VideoStream::ExperienceObserverPrx,
                                 IVideoStreamInterfaceProxy> {
public:
    explicit ExperienceControlProxy(const Ice::ObjectPrx& control);

    // "ExperienceControlProxy".
    std::string getId() const override;
    virtual void activateAutomation(bool active);
    virtual void updateExperience(const VideoStream::ExperienceConfiguration& configuration);
    virtual void updateQuality(int quality);
    // The same without waiting for the sender's answer (the caller may be dispatching a message of
    // the connection the answer comes back on); a failure arrives later on an Ice client thread as
    // the text handed to onFailure. A failure to queue the call is thrown.
    virtual void updateQualityAsync(int quality, std::function<void(const std::string&)> onFailure);
    virtual void updateDesiredRate(int rate);
};
