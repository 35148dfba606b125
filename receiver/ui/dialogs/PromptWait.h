#pragma once

#include <atomic>
#include <functional>

namespace Receiver {

// The asking thread's side of a credential prompt: sleeps 80 ms per turn until done is set or
// abandoned() says the question no longer matters (its session disconnected, the program is
// stopping). True when the prompt was answered, false when it was abandoned.
bool waitForPrompt(const std::atomic<bool>& done, const std::function<bool()>& abandoned);

} // namespace Receiver
