#pragma once

#include "receiver/clipboard/IAsyncOperation.h"

#include <atomic>
#include <cstddef>
#include <memory>

// The bytes that the operations a sender's calls queued on its endpoint's thread may hold between
// them. Each such operation takes its bytes (its payload and a fixed cost for itself) before it is
// queued and gives them back when it is released, run or not; an operation the budget cannot hold
// is not queued. A sender that keeps the thread busy (its fetches wait there for data) while it
// pushes chunks can so make the receiver hold no more than the limit. Any thread; lock-free.
namespace OrvClipboard {

class ClipboardQueueBudget {
public:
    // What an operation costs beside its payload: itself, its share of the queue, Ice's answer
    // callback of a fetch.
    static constexpr std::size_t kOperationBytes = 256;

    explicit ClipboardQueueBudget(std::size_t maxBytes) : m_maxBytes(maxBytes) {}

    void setMaxBytes(std::size_t maxBytes) { m_maxBytes = maxBytes; }
    std::size_t maxBytes() const { return m_maxBytes; }
    // The bytes the queued operations hold now.
    std::size_t queuedBytes() const { return m_queued; }

    // Takes bytes when they fit under the limit; false (and nothing taken) when they do not.
    bool take(std::size_t bytes);
    void give(std::size_t bytes) { m_queued -= bytes; }

private:
    std::atomic<std::size_t> m_maxBytes;
    std::atomic<std::size_t> m_queued{0};
};

// An operation whose bytes are held in a budget: it runs the operation it wraps and gives the
// bytes back once that is released (when the worker is done with it, or when a stopped thread
// drops it unrun).
class ChargedOperation : public IAsyncOperation {
public:
    // The bytes were taken from budget by the caller.
    ChargedOperation(std::shared_ptr<IAsyncOperation> operation, std::shared_ptr<ClipboardQueueBudget> budget,
                     std::size_t bytes)
        : m_budget(std::move(budget)), m_bytes(bytes), m_operation(std::move(operation))
    {
    }
    ~ChargedOperation() override
    {
        m_operation.reset();
        m_budget->give(m_bytes);
    }
    ChargedOperation(const ChargedOperation&) = delete;
    ChargedOperation& operator=(const ChargedOperation&) = delete;

    void execute() override { m_operation->execute(); }

private:
    std::shared_ptr<ClipboardQueueBudget> m_budget;
    std::size_t m_bytes;
    std::shared_ptr<IAsyncOperation> m_operation;
};

} // namespace OrvClipboard
