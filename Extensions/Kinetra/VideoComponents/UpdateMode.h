#pragma once

#include <cstdint>

// What the pipeline wants done with the frame it hands down the processor chain: 0 no update
// (processed but not encoded), 1 only the changed areas, 2 the whole frame. Processors tell 0, 2
// and any other value apart.
enum class UpdateMode : std::int32_t {
    NoUpdate = 0,
    Partial = 1,
    Full = 2,
};
