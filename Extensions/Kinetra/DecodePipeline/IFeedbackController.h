#pragma once

#include <memory>

namespace Utilities {
class Statistics;
}

// What a decode sink tells the protocol client about the experience: frame times, and a request
// for a full frame when a decoder cannot go on without one. Called on the sink's decode thread.
class IFeedbackController {
public:
    virtual ~IFeedbackController() = default;
    // Once per composited frame: the sink's statistics node and the time from taking the unit to
    // the end of compositing.
    virtual void updateExperience(std::shared_ptr<Utilities::Statistics> node, float milliseconds) = 0;
    // Asks the sender for a full frame.
    virtual void requestFullScreen() = 0;
};
