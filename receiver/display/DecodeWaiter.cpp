#include "DecodeWaiter.h"

#include "IDisplaySession.h"
#include "utilities/Log/LogStream.h"

namespace Receiver {

constexpr std::chrono::milliseconds DecodeWaiter::kDefaultStallLimit;
constexpr std::chrono::milliseconds DecodeWaiter::kWaitStep;

DecodeWaiter::DecodeWaiter(std::chrono::milliseconds stallLimit) : m_stallLimit(stallLimit) {}

void DecodeWaiter::incrementDecodeCount(IDisplaySession* session)
{
    if (!session || !session->isConnected())
        return;
    boost::unique_lock<boost::mutex> lock(m_mutex);
    ++m_count;
    m_condition.notify_one();
}

void DecodeWaiter::disconnect()
{
    boost::unique_lock<boost::mutex> lock(m_mutex);
    m_disconnected = true;
    m_condition.notify_one();
}

bool DecodeWaiter::stillWaiting(IDisplaySession* session) const
{
    return !m_disconnected && session && session->isConnected();
}

bool DecodeWaiter::waitForDecodeCompletion(int expected, IDisplaySession* session)
{
    boost::unique_lock<boost::mutex> lock(m_mutex);
    bool reached = m_count == expected;
    if (expected < 0) {
        LOG_WARN("DecodeWaiter::waitForDecodeCompletion: operation count "
                 << expected << " is negative; the batch is not waited for");
        reached = true;
    }
    auto lastProgress = std::chrono::steady_clock::now();
    int lastCount = m_count;
    while (!reached && stillWaiting(session)) {
        m_condition.wait_for(lock, boost::chrono::milliseconds(kWaitStep.count()));
        const int now = m_count;
        if (now > expected) {
            LOG_WARN("DeocderWaiter::WaitForDecodeCompletion is out of sync");
            reached = true;
        } else if (now == expected) {
            reached = true;
        } else if (now != lastCount) {
            lastCount = now;
            lastProgress = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - lastProgress >= m_stallLimit) {
            LOG_WARN("DecodeWaiter::waitForDecodeCompletion: gave up on the batch: "
                     << now << " of " << expected << " operations finished and none for " << m_stallLimit.count()
                     << " ms (limit)");
            break;
        }
    }
    m_count.exchange(0);
    return reached;
}

} // namespace Receiver
