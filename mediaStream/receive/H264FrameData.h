#pragma once

#include "mediaStream/receive/FrameSlice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace MediaStream {

// One encoded frame in Annex B form on its way from an Ice thread to the graph's source task.
struct H264FrameData {
    std::vector<std::uint8_t> bytes;
    // Sliced streams only: the slice trailer and the output pin that carries the slice.
    std::shared_ptr<FrameSlice> slice;
    std::string name;
    std::uint32_t frameNumber = 0;
    // Set by the queue from the frame's NAL units.
    bool pFrame = false;
};

} // namespace MediaStream
