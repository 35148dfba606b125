#include "ReconnectThread.h"

#include "receiver/session/SessionEvents.h"
#include "utilities/Log/LogStream.h"
#include "utilities/ThreadStopFlag.h"

#include <IceUtil/Exception.h>

namespace Receiver {

ReceiverSession::ReconnectThread::ReconnectThread(ReceiverSession& session, std::string cookie)
    : ConnectReconnectThread(session), m_cookie(std::move(cookie))
{
}

void ReceiverSession::ReconnectThread::run()
{
    {
        const Utilities::ThreadStopFlag::Scope stopScope(stopFlag());
        std::lock_guard<std::mutex> lock(m_session.connectMutex());
        try {
            body();
        } catch (const IceUtil::Exception& e) {
            LOG_ERROR("ReconnectThread::run(): " << e);
        } catch (...) {
            LOG_ERROR("ReconnectThread::run(): Unexpected exception");
        }
        m_session.setReconnecting(false);
    }
    markEnded();
}

void ReceiverSession::ReconnectThread::body()
{
    if (!waitForNewSenderToStart(10)) {
        LOG_ERROR("ReconnectThread::run(): New sender not started!");
        m_session.cleanFailedReconnect();
        m_session.postCustomEvent(new DisconnectEvent());
        return;
    }
    if (!m_session.recheckSenderTrust()) {
        m_session.cleanFailedReconnect();
        m_session.postCustomEvent(new ConnectFailedEvent(ConnectFailedEvent::kCertificateVerificationFailed));
        m_session.postCustomEvent(new DisconnectEvent());
        return;
    }
    m_session.reconnectSync(m_cookie);
}

} // namespace Receiver
