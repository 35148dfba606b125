#pragma once

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include <atomic>
#include <chrono>

namespace Receiver {

class IDisplaySession;

// Counts the finished operations of one legacy image batch so that the batch end can wait for
// them. Operations are counted on the decoder state's worker thread and on Ice threads; the batch
// end waits on an Ice thread; disconnect comes from the UI thread.
//
// The wait is bounded: it ends when the session is no longer connected, when disconnect was
// called, or when no operation has finished for the stall limit (a sender that announces more
// operations than it sent would otherwise hold an Ice thread for ever).
class DecodeWaiter {
public:
    static constexpr std::chrono::milliseconds kDefaultStallLimit{10000};
    static constexpr std::chrono::milliseconds kWaitStep{100};

    explicit DecodeWaiter(std::chrono::milliseconds stallLimit = kDefaultStallLimit);

    // Counts one finished operation while the session is connected.
    void incrementDecodeCount(IDisplaySession* session);
    // Waits until `expected` operations were counted (or the wait gives up, see above), then
    // starts the next batch at 0. Returns true when the count was reached or passed, false when
    // the wait gave up.
    bool waitForDecodeCompletion(int expected, IDisplaySession* session);
    // Wakes the waiting batch end and makes every later wait return at once.
    void disconnect();

    int count() const { return m_count; }

private:
    bool stillWaiting(IDisplaySession* session) const;

    std::atomic<int> m_count{0};
    std::atomic<bool> m_disconnected{false};
    const std::chrono::milliseconds m_stallLimit;
    boost::condition_variable m_condition;
    boost::mutex m_mutex;
};

} // namespace Receiver
