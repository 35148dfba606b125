#pragma once

#include "video/Frames/VideoPoolCheckout.h"

#include <cstdint>

namespace Pipeline {

// What one capture returns; moved, never shared. Nothing captured: index 0 and an empty handle.
struct CapturedImage {
    // Position of the producing capturer in its source's list (0 primary, 1 backup).
    std::uint32_t capturerIndex = 0;
    VideoPoolCheckout frame;
};

} // namespace Pipeline
