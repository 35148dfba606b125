#include "SessionSyncPulseThread.h"

#include <IceUtil/Exception.h>

namespace Receiver {

ReceiverSession::SyncPulseThread::SyncPulseThread(ReceiverSession& session, int periodMs, const std::string& name)
    : Utilities::SyncPulseThread(periodMs, name), m_session(session)
{
}

void ReceiverSession::SyncPulseThread::sync()
{
    if (!m_session.isConnected()) {
        return;
    }
    const ProxyContainerPtr proxies = m_session.getProxies();
    const Sender::ISenderIntfPrx sender = proxies ? proxies->senderIntfOneway() : Sender::ISenderIntfPrx();
    if (!sender) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    // Oneway and unawaited: a slow or vanished sender never holds up the pulse.
    sender->begin_sync();
}

} // namespace Receiver
