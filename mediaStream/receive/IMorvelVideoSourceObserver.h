#pragma once

#include <vector>

namespace MediaStream {

// A graph's source task as the session's video source feeds it.
class IMorvelVideoSourceObserver {
public:
    virtual ~IMorvelVideoSourceObserver() = default;
    // The source is letting go of the task: its queues are flushed.
    virtual void notifyOfRemoval() = 0;
    // One encoded unit, on an Ice thread; must not block.
    virtual void onHandleMedia(const std::vector<unsigned char>& unit) = 0;
    virtual void notifyCaptureRate(int rate) = 0;
};

} // namespace MediaStream
