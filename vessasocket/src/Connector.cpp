/*
 * Holds one resolved address and opens a Transceiver to it on request. The comparisons let Ice
 * tell connectors apart: timeout and connection id are part of the identity, although connect()
 * does not pass them on.
 */
#include "vessasocket/src/Connector.h"

#include "vessasocket/src/Transceiver.h"

namespace IceVessaSocket {

Connector::Connector(const InstancePtr& instance, const IceInternal::Address& address, Ice::Int timeout,
                     const std::string& connectionId)
    : m_instance(instance), m_address(address), m_timeout(timeout), m_connectionId(connectionId)
{
}

Connector::~Connector() {}

IceInternal::TransceiverPtr Connector::connect()
{
    return new Transceiver(m_instance, m_address);
}

Ice::Short Connector::type() const
{
    return m_instance->type();
}

std::string Connector::toString() const
{
    return IceInternal::addrToString(m_address);
}

bool Connector::operator==(const IceInternal::Connector& other) const
{
    // A connector of another class is never equal.
    const Connector* p = dynamic_cast<const Connector*>(&other);
    if (p == 0) {
        return false;
    }
    return IceInternal::compareAddress(m_address, p->m_address) == 0 && m_timeout == p->m_timeout &&
           m_connectionId == p->m_connectionId;
}

bool Connector::operator<(const IceInternal::Connector& other) const
{
    const Connector* p = dynamic_cast<const Connector*>(&other);
    if (p == 0) {
        // Connectors of different classes are ordered by their type numbers.
        return type() < other.type();
    }
    // Compares the same three fields as operator==, so two connectors of this class sort as
    // equivalent only when they are equal. The address decides last.
    if (m_timeout != p->m_timeout) {
        return m_timeout < p->m_timeout;
    }
    if (m_connectionId != p->m_connectionId) {
        return m_connectionId < p->m_connectionId;
    }
    return IceInternal::compareAddress(m_address, p->m_address) < 0;
}

} // namespace IceVessaSocket
