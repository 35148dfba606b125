#pragma once

#include "VideoFrameFwd.h"

#include <atomic>
#include <cstdint>

class VideoPoolRingCore;

// One frame's place in a pool ring, and the state every copy of its checkout shares. A ring
// keeps its slots for its whole life and lends the same slot out again and again, so lending a
// frame and taking it back allocate nothing.
//
// state is the slot's owner, changed only by compare-and-swap; the frame belongs to whoever
// moved the state last (the ring while Free, the handles while Out). refs counts the handles.
struct alignas(64) VideoPoolSlot {
    enum State : std::uint32_t {
        // No frame; reused for the next frame the ring takes in.
        Empty,
        // A free frame, ready for a checkout.
        Free,
        // Lent out.
        Out,
        // Lent out, and a checkout is waiting for a frame: the return wakes it.
        OutWaited,
        // Held by the ring itself for a moment (removal, a walk over the frames, a copy).
        Busy,
        // Lent out by a ring that has gone: the return releases the frame.
        Orphan,
        // Released with its ring.
        Dead,
        // A handle made around a frame, with no ring behind it.
        Alone,
    };

    std::atomic<std::uint32_t> state{Empty};
    std::atomic<int> refs{0};
    IVideoFramePtr frame;
    // Null for a slot in the Alone state.
    VideoPoolRingCore* core = nullptr;
};
