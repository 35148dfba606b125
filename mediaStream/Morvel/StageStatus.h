#pragma once

#include "mediaStream/Morvel/MorvelFwd.h"

#include <cstdint>

// The state of one stage of an input group: the slots with the same index in every pin of the
// group. Guarded by the framework mutex.
struct StageStatus {
    enum Mode : std::int32_t { Assembling = 0, Scheduled = 1, Pushing = 2, Blocked = 3, Processing = 4, Completed = 5 };

    Mode mode = Assembling;
    // The worker waiting on this stage (Blocked), else null.
    ThreadContext* waiter = nullptr;
    // The highest priority of the stage's medias once complete.
    std::int64_t priority = 0;

    static const char* mode2string(std::int32_t mode);
};
