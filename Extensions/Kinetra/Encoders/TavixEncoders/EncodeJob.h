#pragma once

#include "FrameMapping.h"

#include "utilities/Geometry/Geometry.h"

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace Encoders {

// One chunk of a frame to encode: its rectangle (left, top, right, bottom) and the frame's
// mapping, which all jobs of the frame share (a deferred mapping runs in the first worker that
// needs it).
struct EncodeJob {
    Utilities::Geometry::RectangleT<int> region;
    std::shared_future<std::shared_ptr<FrameMapping>> frame;
};

// A worker's result: the chunk's rectangle, the encoded byte count (0 when the chunk failed) and
// the worker's reusable result area. Its bytes are valid until the consumer returns.
struct EncodeResultElement {
    static constexpr std::uint32_t kCapacity = 1310720;

    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::uint32_t size = 0;
    std::vector<std::uint8_t> data;
};

// Called once per job, on the worker's thread.
using EncodeResultConsumer = std::function<void(const EncodeResultElement&)>;

} // namespace Encoders
