#pragma once

#include "vessasocket/src/Instance.h"

#include <Ice/Connector.h>
#include <Ice/Network.h>

#include <string>

namespace IceVessaSocket {

// What Ice dials for one resolved address of an endpoint. connect() makes the client socket at
// once and hands it to a transceiver, which connects when Ice initialises it. Immutable.
class Connector : public IceInternal::Connector {
public:
    Connector(const InstancePtr& instance, const IceInternal::Address& address, Ice::Int timeout,
              const std::string& connectionId);
    virtual ~Connector();

    // Raises Ice::SocketException when the transport refuses a socket.
    virtual IceInternal::TransceiverPtr connect();
    virtual Ice::Short type() const;
    virtual std::string toString() const;

    virtual bool operator==(const IceInternal::Connector& other) const;
    virtual bool operator<(const IceInternal::Connector& other) const;

private:
    const InstancePtr m_instance;
    const IceInternal::Address m_address;
    const Ice::Int m_timeout;
    const std::string m_connectionId;
};

} // namespace IceVessaSocket
