#pragma once

#include "video/Frames/VideoPoolCheckout.h"

#include <cstdint>
#include <functional>

namespace Pipeline {

// One captured image as every pipeline of a source receives it (by const reference). Each call
// of onFinished posts the source's per-image semaphore once.
struct ImageUpdate {
    std::uint32_t capturerIndex = 0;
    // The source's frame counter after its increment for this image: 1 for the first image after
    // each start of the source.
    std::uint64_t frameNumber = 0;
    VideoPoolCheckout frame;
    std::function<void()> onFinished;
};

} // namespace Pipeline
