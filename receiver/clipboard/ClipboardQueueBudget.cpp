/*
 * Reserves bytes with a compare-and-swap loop that checks the limit again whenever another thread
 * changed the count in between.
 */
#include "receiver/clipboard/ClipboardQueueBudget.h"

namespace OrvClipboard {

bool ClipboardQueueBudget::take(std::size_t bytes)
{
    std::size_t queued = m_queued.load();
    do {
        if (bytes > m_maxBytes.load() || queued > m_maxBytes.load() - bytes) {
            return false;
        }
    } while (!m_queued.compare_exchange_weak(queued, queued + bytes));
    return true;
}

} // namespace OrvClipboard
