#pragma once

#include <memory>

class IFeedbackController;

namespace KinetraMediaStream {

// The one way a MediaStream connection's pipelines talk to the sender's video signalling plane:
// capture-rate requests of the feedback controllers, intra-frame requests and the image quality.
// Called from the decode threads, Ice dispatch threads and property-change callbacks at once;
// implementations serialise. The owner is held weakly and compared by identity.
class IMediaStreamVideoControl {
public:
    virtual ~IMediaStreamVideoControl() = default;
    virtual void updateRate(float rate, std::weak_ptr<IFeedbackController> owner) = 0;
    virtual void requestFullScreen() = 0;
    virtual void setQuality(unsigned int quality) = 0;
};

} // namespace KinetraMediaStream
