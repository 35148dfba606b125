#pragma once

#include <cstddef>
#include <cstdint>

// Finds where bytes that repeat themselves at a period stop doing so: the picture check passes
// over a run of copies of the same stretch at the speed of a compare of the run with itself, not
// one stretch at a time. The vector form (SSE2 where the target has it, eight bytes a step
// otherwise) and the widest (AVX2 where the processor reports it) are what the check uses; the
// scalar form is their reference.
//
// Plain functions of their bytes; any thread.
struct H264RepeatScan {
    // The first position i of [from, end) whose byte differs from the one period before it, or
    // end when there is none. Reads data from from - period to end; period must be at least 1 and
    // from at least period.
    static std::size_t scalarEnd(const std::uint8_t* data, std::size_t period, std::size_t from, std::size_t end);
    static std::size_t vectorEnd(const std::uint8_t* data, std::size_t period, std::size_t from, std::size_t end);
    static std::size_t widestEnd(const std::uint8_t* data, std::size_t period, std::size_t from, std::size_t end);
    // widestEnd's form for this processor, for a caller that asks again and again.
    using Form = std::size_t (*)(const std::uint8_t* data, std::size_t period, std::size_t from, std::size_t end);
    static Form widestForm();
};
