#pragma once

#include "Extensions/Kinetra/VideoComponents/DecoderData.h"

#include <cstddef>
#include <deque>

// The H.264 decoder's backlog policy, run by the decode sink on its decode thread under its queue
// lock before it takes the front unit. In a queue of 5 or more units it drops the units in front of
// each IDR picture until fewer than 5 remain, and answers DecodeOnly while the queue stays long.
// A unit whose headers cannot be read is erased with a WARN line naming the reason, so it is not
// parsed again on the next take. Never throws for unit content.
class H264QueueExaminer {
public:
    static constexpr std::size_t kBacklog = 5;

    static DecodeMode examineQueue(std::deque<DecoderData>& queue);
    // For a codec other than H.264: DecodeOnly from 5 queued units on, never changes the queue.
    static DecodeMode countOnly(std::deque<DecoderData>& queue);
};
