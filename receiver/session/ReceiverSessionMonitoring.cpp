// The session's side of the connection monitoring: the thresholds of the sync-pulse record, the
// time-out pushed to the sender, the verdict on the connection and the monitor threads' life.
#include "ReceiverSession.h"

#include "receiver/security/ReceiverSecurityContext.h"
#include "receiver/session/ConnectionStatusThread.h"
#include "receiver/session/SessionSyncPulseThread.h"
#include "utilities/Log/LogStream.h"

#include <IceUtil/Exception.h>

#include <thread>

namespace Receiver {

namespace {

constexpr auto kStopPoll = std::chrono::milliseconds(10);
// How long a status check waits for the sender's answer to its ping: a quick answer or refusal
// decides this check, a slower one a later check; the monitor's stop waits no longer than this.
constexpr auto kPingWait = std::chrono::milliseconds(250);

} // namespace

void ReceiverSession::setErrorTimeout(int milliseconds)
{
    m_errorTimeout.store(milliseconds);
    m_syncPulse.setErrorThreshold(milliseconds);
}

void ReceiverSession::setWarnTimeout(int milliseconds)
{
    m_warnTimeout.store(milliseconds);
    m_syncPulse.setWarningThreshold(milliseconds);
}

void ReceiverSession::sync()
{
    // Told once a connection: from then on the sender's pulses judge it, and a sender gone quiet
    // is looked for again before the session gives up on it.
    if (!m_syncPulse.isActive()) {
        LOG_DEBUG("the sender's first sync pulse");
    }
    m_syncPulse.sync();
}

void ReceiverSession::resetSyncPulse()
{
    LOG_DEBUG("the sender's earlier pulses are forgotten");
    m_syncPulse.reset();
    m_senderPing.reset();
}

ConnectionStatus ReceiverSession::getConnectionStatus()
{
    const auto keepContextOpenOnSender = [this] {
        if (const auto context = securityContext()) {
            context->m_closeContextEnabled.store(false);
        }
    };
    // status: as Utilities::SyncPulseTime gives it; what: whose silence it judges.
    const auto verdict = [&](int status, const char* what) {
        switch (status) {
        case 0:
            return ConnectionStatus::Ok;
        case 1:
            LOG_DEBUG("Warning no " << what << " detected");
            return ConnectionStatus::Warning;
        default:
            LOG_DEBUG("Error no " << what << " detected");
            keepContextOpenOnSender();
            return ConnectionStatus::Error;
        }
    };
    try {
        if (m_syncPulse.isActive()) {
            return verdict(m_syncPulse.status(), "sync pulse");
        }
        // No pulse since the monitors started: the sender's answers to pings stand in for pulses,
        // and a ping it never answers is late as a pulse would be (a bare ping would wait for it).
        if (const ProxyContainerPtr proxies = getProxies()) {
            const Sender::ISenderIntfPrx sender = proxies->senderIntf();
            if (!sender) {
                throw IceUtil::NullHandleException(__FILE__, __LINE__);
            }
            return verdict(m_senderPing.check(sender, m_syncPulse.getWarningThreshold(),
                                              m_syncPulse.getErrorThreshold(), kPingWait),
                           "answer to a ping");
        }
        return ConnectionStatus::Ok;
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG(e);
        keepContextOpenOnSender();
    } catch (...) {
        LOG_ERROR("Unhandled exception");
    }
    return ConnectionStatus::Error;
}

void ReceiverSession::setSenderTimeout()
{
    try {
        const ProxyContainerPtr proxies = getProxies();
        const Sender::ISenderIntfPrx sender = proxies ? proxies->senderIntfOneway() : Sender::ISenderIntfPrx();
        if (!sender) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        sender->setSyncTimeout(m_errorTimeout.load());
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG(e << " setting timeouts");
    }
}

ReceiverSession::ConnectionStatusThreadPtr ReceiverSession::connectionStatusThread() const
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_connectionStatusThread;
}

void ReceiverSession::setConnectionStatusPeriod(std::chrono::milliseconds period)
{
    m_connectionStatusPeriodMs.store(period.count());
}

void ReceiverSession::createConnectionStatusThread()
{
    // A monitor of an earlier connection is ended before its handle is replaced.
    destroyConnectionStatusThread();
    ConnectionStatusThreadPtr thread =
        new ConnectionStatusThread(*this, static_cast<int>(m_connectionStatusPeriodMs.load()));
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        m_connectionStatusThread = thread;
    }
    thread->setRunning(true);
    thread->start().detach();
}

void ReceiverSession::destroyConnectionStatusThread()
{
    try {
        const ConnectionStatusThreadPtr thread = connectionStatusThread();
        if (!thread || !thread->isRunning()) {
            return;
        }
        thread->stop();
        // A listener of the monitor's own signals (the error's disconnect) cannot wait for the
        // thread it runs on; the thread leaves after its pass.
        if (thread->getThreadControl() == IceUtil::ThreadControl()) {
            return;
        }
        while (thread->isRunning()) {
            std::this_thread::sleep_for(kStopPoll);
        }
        // The monitor's last ping would hold up a graceful close of the sender connection.
        m_senderPing.reset();
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG(e << " stopping and joining connection status thread.");
    } catch (...) {
        LOG_ERROR("unexpected exception stopping and joining connection status thread.");
    }
}

void ReceiverSession::destroyMonitorThreads()
{
    destroyConnectionStatusThread();
    destroySyncPulseThread();
}

} // namespace Receiver
