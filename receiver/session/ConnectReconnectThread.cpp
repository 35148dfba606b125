/*
 * Keeps the life of a connect or reconnect thread in two flags: start() raises alive, markEnded()
 * clears it, and stop() raises stopped. The pause sleeps on a condition that stop() notifies, so
 * waitForNewSenderToStart, which asks for the sender's id and pauses between questions, gives up
 * early when stopped.
 */
#include "ConnectReconnectThread.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

namespace Receiver {

ReceiverSession::ConnectReconnectThread::ConnectReconnectThread(ReceiverSession& session) : m_session(session) {}

ReceiverSession::ConnectReconnectThread::~ConnectReconnectThread() = default;

IceUtil::ThreadControl ReceiverSession::ConnectReconnectThread::start()
{
    // Raised before the thread exists, because a short run could otherwise clear the flag first
    // and leave it set for good.
    m_alive.store(true);
    try {
        return IceUtil::Thread::start();
    } catch (...) {
        m_alive.store(false);
        throw;
    }
}

void ReceiverSession::ConnectReconnectThread::stop()
{
    {
        // Raising the flag under the pause's mutex keeps it from falling between a pauser's check
        // and its sleep, where the notification would be lost.
        std::lock_guard<std::mutex> lock(m_pauseMutex);
        m_stopped.store(true);
    }
    m_pauseCondition.notify_all();
    m_session.wakeWaiters();
}

bool ReceiverSession::ConnectReconnectThread::isAlive() const
{
    return m_alive.load();
}

bool ReceiverSession::ConnectReconnectThread::isStopped() const
{
    return m_stopped.load();
}

bool ReceiverSession::ConnectReconnectThread::pauseUnlessStopped(std::chrono::milliseconds pause)
{
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    // wait_for returns the predicate's last value, so a stop that coincides with the time-out
    // still counts as stopped.
    return !m_pauseCondition.wait_for(lock, pause, [this] { return m_stopped.load(); });
}

bool ReceiverSession::ConnectReconnectThread::waitForNewSenderToStart(int tries)
{
    if (tries <= 0) {
        return false;
    }
    const auto source = m_session.collaborators().senderIds;
    const auto address = m_session.getSocketAddress();
    if (!source || !address) {
        LOG_ERROR("no way to ask for the sender's id" << (address ? "" : " (no sender address)"));
        return false;
    }
    const std::string known = m_session.getSenderId();
    for (int pass = 0; pass < tries; ++pass) {
        if (isStopped()) {
            return false;
        }
        std::string id;
        try {
            id = source->getIdOfSender(address->hostname(), address->port());
        } catch (const Utilities::Exception& e) {
            LOG_DEBUG("no answer from " << address->fullAddress() << ": " << e.what());
            if (!pauseUnlessStopped(m_session.newSenderPause())) {
                return false;
            }
            continue;
        }
        if (id.empty()) {
            return false;
        }
        if (id != known) {
            return true;
        }
        if (!pauseUnlessStopped(m_session.newSenderPause())) {
            return false;
        }
    }
    return false;
}

} // namespace Receiver
