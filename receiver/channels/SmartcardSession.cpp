#include "receiver/channels/SmartcardSession.h"

#include "utilities/Log/LogStream.h"

namespace Receiver {

SmartcardSession::SmartcardSession(IDeviceFactoryHolder& session) : m_session(session)
{
    const OrvCore::ReceiverSessionIntfPtr factory = m_session.getDeviceFactory();
    if (!factory) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    m_smartcardSession =
        Smartcard::SmartcardReceiverSessionIcePtr::dynamicCast(factory->createSmartcardDeviceTransport());
    if (m_smartcardSession) {
        m_smartcardSession->start();
    }
}

SmartcardSession::~SmartcardSession()
{
    if (!m_smartcardSession) {
        return;
    }
    m_smartcardSession->stop();
    try {
        const OrvCore::ReceiverSessionIntfPtr factory = m_session.getDeviceFactory();
        if (!factory) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        factory->removeDeviceSession(m_smartcardSession->getSessionId());
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("SmartcardSession::~SmartcardSession: exception removing smartcard session. " << ex);
    }
    m_smartcardSession = nullptr;
}

} // namespace Receiver
