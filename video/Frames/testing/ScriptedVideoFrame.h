#pragma once

#include "video/Frames/RawVideoFrame.h"

#include "utilities/Exception.h"

#include <atomic>

// A raw frame whose mapping can be told to fail, and which counts how deep its lock is held, for
// tests of the code that maps and locks frames.
namespace FramesTesting {

class ScriptedVideoFrame : public RawVideoFrame {
public:
    using RawVideoFrame::RawVideoFrame;

    void lock() const override
    {
        RawVideoFrame::lock();
        ++lockDepth;
    }
    void unlock() const override
    {
        --lockDepth;
        RawVideoFrame::unlock();
    }

    bool failMap = false;
    bool failUnmap = false;
    mutable std::atomic<int> lockDepth{0};

protected:
    void mapBits(MutableFrameData& data, MapMode mode) override
    {
        if (failMap)
            throw Utilities::Exception("ScriptedVideoFrame::mapBits - refused");
        RawVideoFrame::mapBits(data, mode);
    }
    void unmapBits(MapMode mode) override
    {
        RawVideoFrame::unmapBits(mode);
        if (failUnmap)
            throw Utilities::Exception("ScriptedVideoFrame::unmapBits - upload failed");
    }
};

} // namespace FramesTesting
