#pragma once

#include <ISenderDisplayIntf.h>

#include <chrono>
#include <functional>
#include <memory>

namespace Receiver {

// The question whether the sender prefetches image updates, asked without waiting for the answer:
// the question waits for the sender as long as any call of the connection (its proxy's invocation
// time-out, the error time), on no thread of the caller's, so a slow sender's late answer still
// counts and a stopped one holds nobody. Each answer goes to the owner's apply, on the Ice thread
// that received it, unless a later question was asked meanwhile (the latest count wins) or the
// owner has called forget.
//
// Threads: ask, forget and waitForAnswers from any thread; apply runs under the question's own
// lock, so forget returns only once no apply runs, and apply must not ask again.
class ImagePrefetchQuestion {
public:
    enum class Answer { Supported, Declined, Missing, Failed };
    using Apply = std::function<void(int count, Answer answer)>;

    explicit ImagePrefetchQuestion(Apply apply);
    ~ImagePrefetchQuestion();
    ImagePrefetchQuestion(const ImagePrefetchQuestion&) = delete;
    ImagePrefetchQuestion& operator=(const ImagePrefetchQuestion&) = delete;

    // Asks the sender behind display for the count's request maximum; a null proxy is answered
    // Failed at once, on the calling thread.
    void ask(const Sender::ISenderDisplayIntfPrx& display, int count);
    // No answer is applied once this returns.
    void forget();
    // True once every question asked so far was answered, within the limit.
    bool waitForAnswers(std::chrono::milliseconds limit) const;

private:
    struct State;
    class Answering;

    std::shared_ptr<State> m_state;
};

} // namespace Receiver
