/*
 * Polls a flag that another thread sets; done is tested before abandoned, so an answer given
 * during a sleep wins, and an empty abandoned is skipped.
 */
#include "PromptWait.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace Receiver {

bool waitForPrompt(const std::atomic<bool>& done, const std::function<bool()>& abandoned)
{
    while (!done.load(std::memory_order_acquire)) {
        if ((abandoned && abandoned()) || QCoreApplication::closingDown()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
    }
    return true;
}

} // namespace Receiver
