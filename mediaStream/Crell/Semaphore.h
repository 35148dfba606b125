#pragma once

#include <memory>
#include <string>

namespace Crell {

// A counting semaphore opened under a process-unique system name. Any thread may wait on it or
// post it; the owner destroys it once nobody waits. Failures are thrown as text.
class Semaphore {
public:
    // Count 0. An empty name or a refusal of the system is thrown as text.
    explicit Semaphore(const std::string& name);
    // A refused close ends the process, with a line that names the semaphore.
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Waits until the count is positive and takes one; interrupted waits are retried.
    void wait();
    // Takes one if there is one; otherwise sleeps ms milliseconds and tries once more.
    bool tryWait(unsigned long ms);
    // Takes one if there is one, without sleeping.
    bool tryTake();
    // tryTake() for about `spins` pauses of the processor, without sleeping.
    bool spinTake(unsigned spins);
    // wait(), after spinTake(spins): a post that comes within microseconds then costs neither
    // thread a trip through the system.
    void spinThenWait(unsigned spins);
    // wait() for at most about `microSecs` (on the monotonic clock); false when the time ran out
    // without a post to take.
    bool waitFor(unsigned long microSecs);
    // Adds one to the count n times.
    void post(unsigned long n = 1);

    // The name the semaphore was opened under: the process id, then the given name, cut to 30
    // characters when the two exceed 31.
    const std::string& osName() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace Crell
