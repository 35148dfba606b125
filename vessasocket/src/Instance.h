#pragma once

#include <Ice/CommunicatorF.h>
#include <Ice/ProtocolInstance.h>

#include <string>

namespace IceVessaSocket {

// The protocol instance every endpoint, connector, acceptor and transceiver of the plug-in
// carries: endpoint type, protocol name and secure flag of one of the plug-in's protocols. It
// keeps its own handle of the communicator so that a factory cloned for another protocol can make
// an instance of its own. Immutable after construction; shared by Ice handles across threads.
class Instance : public IceInternal::ProtocolInstance {
public:
    Instance(const Ice::CommunicatorPtr& communicator, Ice::Short type, const std::string& protocol, bool secure);
    virtual ~Instance();

    const Ice::CommunicatorPtr& communicator() const { return m_communicator; }

private:
    const Ice::CommunicatorPtr m_communicator;
};
typedef IceUtil::Handle<Instance> InstancePtr;

} // namespace IceVessaSocket
