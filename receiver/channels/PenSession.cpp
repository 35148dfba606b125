#include "receiver/channels/PenSession.h"

#include "crestal/CrestalRegistry.h"
#include "utilities/Log/LogStream.h"
#include "utilities/ThreadChecker.h"

namespace Receiver {

const char* const PenSession::PEN_SENDER_DATA_NAME = "PenSenderData";

PenSession::PenSession(IDeviceFactoryHolder& session) : m_session(session)
{
    try {
        const OrvCore::ReceiverSessionIntfPtr factory = m_session.getDeviceFactory();
        if (!factory) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        Crestal::CrestalRegistry* registry = Crestal::CrestalRegistry::instance();
        if (registry->contains(PEN_SENDER_DATA_NAME)) {
            registry->remove(PEN_SENDER_DATA_NAME);
        }
        m_penSession = OrvPen::MacPenReceiverSessionIcePtr::dynamicCast(factory->createPenDevice());
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("PenSession::PenSession() Exception creating pen session. " << ex);
        throw;
    }
}

PenSession::~PenSession()
{
    try {
        const OrvCore::ReceiverSessionIntfPtr factory = m_session.getDeviceFactory();
        if (!factory || !m_penSession) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        factory->removeDeviceSession(m_penSession->getSessionId());
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("PenSession::~PenSession() Exception removing pen session. " << ex);
    }
    m_penSession = nullptr;
}

void PenSession::enable(bool on)
{
    TELVANE_ASSERT_UI_THREAD();
    if (!m_penSession) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    if (on) {
        m_penSession->enable();
    } else {
        m_penSession->disable();
    }
}

} // namespace Receiver
