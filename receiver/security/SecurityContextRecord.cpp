#include "SecurityContextRecord.h"

#include "SecurityExceptions.h"

#include <Ice/Connection.h>
#include <Ice/Exception.h>
#include <IceUtil/Exception.h>

namespace SecurityNS {

SecurityContextRecord::SecurityContextRecord(const Ice::Identity& contextIdentity, const std::wstring& localAddress)
    : UserCredentials(contextIdentity), m_localAddress(localAddress)
{
}

SecurityContextRecord::SecurityContextRecord(const SecurityContextRecord& other)
    : UserCredentials(other), m_authenticated(other.m_authenticated), m_flag1(other.m_flag1),
      m_userAssigned(other.m_userAssigned), m_flag2(other.m_flag2), m_value(other.m_value),
      m_receiverProxy(other.m_receiverProxy), m_localAddress(other.m_localAddress), m_label(other.m_label),
      m_authenticatorId(other.m_authenticatorId), m_senderSecurityContext(other.m_senderSecurityContext)
{
}

SecurityContextRecord::~SecurityContextRecord()
{
    if (!m_closeConnectionToReceiver) {
        return;
    }
    try {
        if (m_receiverProxy) {
            const Ice::ConnectionPtr connection = m_receiverProxy->ice_getConnection();
            if (connection) {
                connection->close(Ice::ConnectionCloseForcefully);
            }
        }
    } catch (const IceUtil::Exception&) {
        // The connection is gone already; nothing is left to close.
    }
}

void SecurityContextRecord::assignUser(const QString& name)
{
    m_userAssigned = false;
    setUsername(name);
}

void SecurityContextRecord::throwIfTrue(bool condition, const std::string& text)
{
    if (condition) {
        throw SecurityContextException(text, 0);
    }
}

} // namespace SecurityNS
