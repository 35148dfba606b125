#pragma once

#include "mediaStream/receive/FrameSlice.h"

#include <memory>

namespace MediaStream {

// Told by the sliced source adapter, on its Ice thread with the geometry lock held, when the
// slice geometry of the stream is known.
class IFrameGeometryObserver {
public:
    virtual void onGeometryChanged(std::shared_ptr<SlicedFrameGeometry> geometry) = 0;
    virtual void onFrameSliceChanged(unsigned int index, int x, int y, unsigned int width, unsigned int height) = 0;

protected:
    ~IFrameGeometryObserver() = default;
};

} // namespace MediaStream
