#pragma once

#include "VideoPoolSlot.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

class VideoPoolCheckout;

// The slots of a frame pool ring and the rules for moving frames between them and the handles.
// A checkout claims a Free slot with one compare-and-swap and the return of its last handle hands
// it back with another; the mutex is only taken to wait for a frame, to wake a waiter, and to add
// or remove frames.
//
// The core outlives its ring while frames are lent out: close() turns the lent slots into orphans,
// and the return of the last orphan deletes the core. Every function is safe from any thread,
// except that close() ends the use by the ring.
class VideoPoolRingCore {
public:
    VideoPoolRingCore();
    VideoPoolRingCore(const VideoPoolRingCore&) = delete;
    VideoPoolRingCore& operator=(const VideoPoolRingCore&) = delete;

    // Releases the free frames and deletes the core now, or with its last lent frame.
    void close();

    void checkin(IVideoFramePtr frame);
    // The frame as a new checkout of this ring, lent out from the start.
    VideoPoolCheckout lend(IVideoFramePtr frame);
    VideoPoolCheckout checkout(std::chrono::milliseconds timeout);
    void removeFrames(std::size_t count);
    bool createFrames(std::size_t count);
    void operateOnFrames(const std::function<void(const IVideoFramePtr&)>& fn);
    std::size_t freeFrames() const;

    // The return of a slot's last handle, on whatever thread.
    static void giveBack(VideoPoolSlot* slot);

private:
    static constexpr std::size_t kFirstChunk = 16;
    static constexpr std::size_t kChunks = 24;

    ~VideoPoolRingCore();

    static std::size_t chunkSize(std::size_t chunk) { return kFirstChunk << chunk; }
    // fn(slot) over every slot, first to last or last to first, until it answers true.
    template <typename Fn> VideoPoolSlot* find(Fn fn, bool backwards = false) const;
    // A Free slot, now Out; with flag, lent slots passed over are marked OutWaited.
    VideoPoolSlot* claimFree(bool flag);
    // An Empty slot, now Busy, from a new chunk when none is left; under the mutex.
    VideoPoolSlot* claimEmpty();
    // A Busy or Out slot made Free, waking the waiters; under the mutex.
    void makeFreeLocked(VideoPoolSlot* slot);
    void returnWaited(VideoPoolSlot* slot);
    void releaseOrphan(VideoPoolSlot* slot);
    void dropReference();

    // Unique for the life of the process.
    const std::uint64_t m_id;
    std::atomic<VideoPoolSlot*> m_chunks[kChunks];
    mutable std::recursive_mutex m_mutex;
    std::condition_variable_any m_available;
    int m_waiters = 0;
    // The ring's share plus one for each orphan.
    std::atomic<long> m_references{1};
};
