#include "ConnectThread.h"

#include "receiver/session/SessionEvents.h"
#include "receiver/session/SessionExceptions.h"
#include "utilities/Log/LogStream.h"
#include "utilities/ThreadStopFlag.h"
#include "utilities/TransportProtocolMismatchException.h"

#include <IceUtil/Exception.h>

namespace Receiver {

void ReceiverSession::ConnectThread::run()
{
    {
        const Utilities::ThreadStopFlag::Scope stopScope(stopFlag());
        std::lock_guard<std::mutex> lock(m_session.connectMutex());
        try {
            body();
        } catch (...) {
            // A failure of the failure handling itself (an event that could not be posted).
            LOG_ERROR("ConnectThread::run(): Unexpected exception");
        }
    }
    // Last: once alive is clear the session may go, so nothing after this touches it.
    markEnded();
}

void ReceiverSession::ConnectThread::body()
{
    try {
        m_session.connectSync();
    } catch (...) {
        handleFailure(std::current_exception(), true);
    }
}

void ReceiverSession::ConnectThread::handleFailure(const std::exception_ptr& failure, bool mayRetry)
{
    // A Disconnect, a window's close or the session's end stopped the road: its end is what the
    // person asked for, and a connect failure shown now (a box in front of the windows) would
    // report that as an error.
    if (isStopped()) {
        LOG_INFO("the connect was stopped before it completed; what it set up is undone");
        m_session.cleanFailedConnect();
        return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const IceUtil::Exception& e) {
        LOG_ERROR("ConnectThread::run(): sender must have quit during authentication (SSO), waiting for new "
                  "sender to start");
        if (!mayRetry) {
            LOG_ERROR("the retried connect failed: " << e);
            m_session.cleanFailedConnect();
            m_session.postCustomEvent(new ConnectFailureConnectTimeoutEvent());
            return;
        }
        if (m_session.isReconnecting()) {
            LOG_DEBUG("ConnectThread::run(): we are not the connectReconnectThread anymore. Returning");
            return;
        }
        if (waitForNewSenderToStart(10)) {
            LOG_ERROR("ConnectThread::run(): network exception during connection, retrying" << e);
            retry();
            return;
        }
        LOG_ERROR("ConnectThread::run(): New sender not started!");
        m_session.cleanFailedConnect();
        m_session.postCustomEvent(new ConnectFailureConnectTimeoutEvent());
    } catch (const AuthenticationException&) {
        LOG_INFO("ConnectThread::run: Authentication failed or was cancelled.");
    } catch (const SwiftlaneSwitchException&) {
        LOG_INFO("ConnectThread::run: Swiftlane Switch failed.");
    } catch (const DesktopRefusedException& e) {
        // A refusal of ours, not a fault: the person is told what was refused rather than to check
        // the address.
        LOG_WARN("the sender's desktop is refused, the connect ends: " << e.reason());
        m_session.cleanFailedConnect();
        m_session.postCustomEvent(new ConnectRefusedEvent(e.reason()));
    } catch (const Utilities::TransportProtocolMismatchException&) {
        LOG_ERROR("ConnectThread::run: Transport protocol mismatch (UDP and TCP).");
        m_session.cleanFailedConnect();
    } catch (...) {
        LOG_ERROR("ConnectThread::run(): Unexpected exception");
        m_session.cleanFailedConnect();
        m_session.postCustomEvent(new ConnectFailureUnknownEvent());
    }
}

void ReceiverSession::ConnectThread::retry()
{
    if (isStopped()) {
        return;
    }
    // The stored credentials go to whatever answers now; a replaced certificate must pass the
    // trust decision again before they do.
    if (!m_session.recheckSenderTrust()) {
        m_session.cleanFailedConnect();
        m_session.postCustomEvent(new ConnectFailedEvent(ConnectFailedEvent::kCertificateVerificationFailed));
        return;
    }
    m_session.useStoredCredentials();
    try {
        // The connector opened the gate once for this connect; the retry does not wait again.
        m_session.connectSync(false);
    } catch (...) {
        handleFailure(std::current_exception(), false);
    }
}

} // namespace Receiver
