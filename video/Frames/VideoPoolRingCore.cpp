/*
 * Moves frames through the states of their slots. Checking in takes an Empty slot through Busy to
 * Free; a checkout turns Free into Out, and the last handle's return turns it back. A checkout
 * that must wait marks lent slots OutWaited, which sends their return through the mutex to wake
 * it. Closing makes free and empty slots Dead and lent ones Orphans, whose returns release the
 * frame and drop a share of the core. Chunks of slots stay in place until the core is deleted, so
 * slot pointers hold without a lock.
 */
#include "VideoPoolRingCore.h"

#include "FrameData.h"
#include "IHardwareDevice.h"
#include "IVideoFrame.h"
#include "VideoPoolCheckout.h"

#include <stdexcept>
#include <vector>

namespace {

using Slot = VideoPoolSlot;

// Starts at 1 so that the zero in a fresh LastSlot matches no core.
std::atomic<std::uint64_t> g_nextCoreId{1};

// The slot this thread took last and the core it belongs to, by an id that is never reused: a
// thread that keeps taking a frame of the same ring finds its own warm slot first and leaves the
// other threads' slots alone.
struct LastSlot {
    std::uint64_t core = 0;
    Slot* slot = nullptr;
};
// The slot pointer may outlive its core, so compare the id before following it.
thread_local LastSlot t_last;

// The strong exchange fails only when the state really differs, so callers can pass over the slot
// without a retry. Acquiring on success makes the frame stored before the slot became Free visible
// to the claimer.
bool claim(Slot& slot, std::uint32_t from, std::uint32_t to)
{
    std::uint32_t expected = from;
    return slot.state.compare_exchange_strong(expected, to, std::memory_order_acq_rel, std::memory_order_relaxed);
}

} // namespace

VideoPoolRingCore::VideoPoolRingCore() : m_id(g_nextCoreId.fetch_add(1, std::memory_order_relaxed))
{
    for (auto& chunk : m_chunks)
        chunk.store(nullptr, std::memory_order_relaxed);
}

VideoPoolRingCore::~VideoPoolRingCore()
{
    for (auto& chunk : m_chunks)
        delete[] chunk.load(std::memory_order_relaxed);
}

// Scans the chunks present at the start; one added meanwhile is not visited. Chunk sizes double
// from 16, so with two chunks a backward scan begins at cell 31 of the second and ends at cell 0
// of the first.
template <typename Fn> VideoPoolSlot* VideoPoolRingCore::find(Fn fn, bool backwards) const
{
    std::size_t chunks = 0;
    while (chunks < kChunks && m_chunks[chunks].load(std::memory_order_acquire))
        ++chunks;
    for (std::size_t n = 0; n < chunks; ++n) {
        const std::size_t c = backwards ? chunks - 1 - n : n;
        Slot* cells = m_chunks[c].load(std::memory_order_acquire);
        const std::size_t size = chunkSize(c);
        for (std::size_t i = 0; i < size; ++i) {
            Slot& slot = cells[backwards ? size - 1 - i : i];
            if (fn(slot))
                return &slot;
        }
    }
    return nullptr;
}

VideoPoolSlot* VideoPoolRingCore::claimFree(bool flag)
{
    if (t_last.core == m_id && claim(*t_last.slot, Slot::Free, Slot::Out))
        return t_last.slot;
    Slot* found = find([flag](Slot& slot) {
        std::uint32_t state = slot.state.load(std::memory_order_relaxed);
        // A failed weak exchange reloads the state, so the slot is judged again: one returned just
        // before it could be marked is seen as Free and claimed.
        for (;;) {
            if (state == Slot::Free) {
                if (slot.state.compare_exchange_weak(state, Slot::Out, std::memory_order_acq_rel,
                                                     std::memory_order_relaxed))
                    return true;
            } else if (flag && state == Slot::Out) {
                // The mark makes the return take the lock and wake this waiter.
                if (slot.state.compare_exchange_weak(state, Slot::OutWaited, std::memory_order_relaxed))
                    return false;
            } else {
                return false;
            }
        }
    });
    if (found)
        t_last = LastSlot{m_id, found};
    return found;
}

// The slot comes back Busy, a state that checkouts, removals and scans pass over, so the caller
// can fill in the frame before publishing it.
VideoPoolSlot* VideoPoolRingCore::claimEmpty()
{
    if (Slot* slot = find([](Slot& s) { return claim(s, Slot::Empty, Slot::Busy); }))
        return slot;
    for (std::size_t c = 0; c < kChunks; ++c) {
        if (m_chunks[c].load(std::memory_order_relaxed))
            continue;
        Slot* cells = new Slot[chunkSize(c)];
        // Slots need their core before the chunk is published, since giveBack finds the core
        // through the slot. The release store below pairs with the acquiring load in find, so a
        // scan without the lock sees finished cells.
        for (std::size_t i = 0; i < chunkSize(c); ++i)
            cells[i].core = this;
        cells[0].state.store(Slot::Busy, std::memory_order_relaxed);
        m_chunks[c].store(cells, std::memory_order_release);
        return cells;
    }
    // Reached when all 24 chunks exist and no slot is Empty, that is at 16 x (2^24 - 1) =
    // 268435440 slots.
    throw std::length_error("VideoPoolResourceRing - too many frames");
}

void VideoPoolRingCore::makeFreeLocked(VideoPoolSlot* slot)
{
    // The release store publishes the frame written to the slot, so the frame must be in place
    // before this call.
    slot->state.store(Slot::Free, std::memory_order_release);
    if (m_waiters > 0)
        m_available.notify_all();
}

void VideoPoolRingCore::checkin(IVideoFramePtr frame)
{
    if (!frame)
        return;
    // The mutex is recursive because createFrames calls this with it held, as may a function run
    // by operateOnFrames.
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    Slot* slot = claimEmpty();
    slot->frame = std::move(frame);
    makeFreeLocked(slot);
}

VideoPoolCheckout VideoPoolRingCore::lend(IVideoFramePtr frame)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    Slot* slot = claimEmpty();
    slot->frame = std::move(frame);
    slot->refs.store(1, std::memory_order_relaxed);
    // Straight from Busy to Out: the slot is never Free in between, so no other checkout can take
    // this frame.
    slot->state.store(Slot::Out, std::memory_order_release);
    return VideoPoolCheckout(slot);
}

VideoPoolCheckout VideoPoolRingCore::checkout(std::chrono::milliseconds timeout)
{
    Slot* slot = claimFree(false);
    if (!slot && timeout.count() > 0) {
        // Fixed once, so wake-ups that lose the frame to another thread don't extend the wait:
        // with 20 ms, a wake after 5 ms leaves 15.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::unique_lock<std::recursive_mutex> lock(m_mutex);
        ++m_waiters;
        // Marking under the lock: a return either freed its slot before the scan passed it or
        // sees the mark and takes the lock to wake this wait.
        while (!(slot = claimFree(true))) {
            if (m_available.wait_until(lock, deadline) == std::cv_status::timeout) {
                // A last try for a frame freed right at the deadline, without marks because no
                // wait follows.
                slot = claimFree(false);
                break;
            }
        }
        --m_waiters;
    }
    if (!slot)
        return VideoPoolCheckout();
    // The claimed slot has no other handle yet, so a plain store can start the count.
    slot->refs.store(1, std::memory_order_relaxed);
    return VideoPoolCheckout(slot);
}

void VideoPoolRingCore::removeFrames(std::size_t count)
{
    // Declared outside the locked block, so the frames are released after the mutex is.
    std::vector<IVideoFramePtr> removed;
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        // From the end: the first slots are the ones checkouts take, so the last have waited longest.
        find(
            [&](Slot& slot) {
                // Answering true ends the scan. With a count of 3 and two free frames, both go and
                // the scan runs out at the first slot.
                if (count == 0)
                    return true;
                if (!claim(slot, Slot::Free, Slot::Busy))
                    return false;
                removed.push_back(std::move(slot.frame));
                slot.frame.reset();
                slot.state.store(Slot::Empty, std::memory_order_release);
                --count;
                return false;
            },
            true);
    }
}

bool VideoPoolRingCore::createFrames(std::size_t count)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // Busy keeps the model from being lent or removed while its description and device are read.
    // With no free frame the answer is false even for a count of zero.
    Slot* model = find([](Slot& slot) { return claim(slot, Slot::Free, Slot::Busy); });
    if (!model)
        return false;
    const FrameData data(model->frame->getFrameInfo());
    const IHardwareDevicePtr device = model->frame->getAttachedHardwareDevice();
    makeFreeLocked(model);
    for (; count > 0; --count)
        checkin(device->createFrame(data));
    return true;
}

void VideoPoolRingCore::operateOnFrames(const std::function<void(const IVideoFramePtr&)>& fn)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    find([&](Slot& slot) {
        if (!claim(slot, Slot::Free, Slot::Busy))
            return false;
        // The destructor makes the slot Free again even when fn throws, and does so while the
        // mutex is still held, as makeFreeLocked requires.
        struct Restore {
            VideoPoolRingCore* core;
            Slot* slot;
            ~Restore() { core->makeFreeLocked(slot); }
        } restore{this, &slot};
        fn(slot.frame);
        return false;
    });
}

std::size_t VideoPoolRingCore::freeFrames() const
{
    std::size_t free = 0;
    // Taken without the lock, so the sum may mix moments while other threads check frames in or
    // out.
    find([&free](Slot& slot) {
        free += slot.state.load(std::memory_order_relaxed) == Slot::Free;
        return false;
    });
    return free;
}

void VideoPoolRingCore::giveBack(VideoPoolSlot* slot)
{
    VideoPoolRingCore* core = slot->core;
    if (!core) {
        delete slot;
        return;
    }
    // A failed exchange puts the actual state here, which picks the path below.
    std::uint32_t state = Slot::Out;
    // The common return: once the slot is Free the core may go at any moment, so it is not
    // touched again.
    if (slot->state.compare_exchange_strong(state, Slot::Free, std::memory_order_acq_rel, std::memory_order_acquire))
        return;
    if (state == Slot::OutWaited)
        core->returnWaited(slot);
    else
        core->releaseOrphan(slot);
}

void VideoPoolRingCore::returnWaited(VideoPoolSlot* slot)
{
    {
        // The slot is still lent out, which keeps the core alive while the lock is taken.
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        // Checked again under the mutex, because close may have orphaned the slot after giveBack
        // read its state.
        if (slot->state.load(std::memory_order_acquire) != Slot::Orphan) {
            makeFreeLocked(slot);
            return;
        }
    }
    // Outside the locked block, since this may delete the core and the mutex with it.
    releaseOrphan(slot);
}

void VideoPoolRingCore::releaseOrphan(VideoPoolSlot* slot)
{
    IVideoFramePtr frame = std::move(slot->frame);
    slot->frame.reset();
    slot->state.store(Slot::Dead, std::memory_order_relaxed);
    // The frame goes before the share is dropped, because dropping the last one deletes the core
    // and this slot.
    frame.reset();
    dropReference();
}

void VideoPoolRingCore::dropReference()
{
    // With two frames lent at close the count is 3; close leaves 2, and the second return brings
    // it to zero and deletes the core.
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void VideoPoolRingCore::close()
{
    std::vector<IVideoFramePtr> released;
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        find([&](Slot& slot) {
            std::uint32_t state = slot.state.load(std::memory_order_acquire);
            // A lent slot can be returned between the load and the exchange; the reloaded state
            // then leads to the branch for Free slots.
            for (;;) {
                if (state == Slot::Free || state == Slot::Empty) {
                    if (slot.state.compare_exchange_weak(state, Slot::Dead, std::memory_order_acq_rel,
                                                         std::memory_order_acquire)) {
                        released.push_back(std::move(slot.frame));
                        slot.frame.reset();
                        return false;
                    }
                } else if (state == Slot::Out || state == Slot::OutWaited) {
                    // Counted first: the orphan's return may come at once and drop its share.
                    m_references.fetch_add(1, std::memory_order_relaxed);
                    if (slot.state.compare_exchange_weak(state, Slot::Orphan, std::memory_order_acq_rel,
                                                         std::memory_order_acquire))
                        return false;
                    // The return won the race or the weak exchange failed, so the share is taken
                    // back. The ring's own share keeps the count above zero here.
                    m_references.fetch_sub(1, std::memory_order_relaxed);
                } else {
                    return false;
                }
            }
        });
    }
    released.clear();
    // This may delete the core, so no member can be touched afterwards.
    dropReference();
}
