#include "vessasocket/src/Instance.h"

#include <Ice/Communicator.h>

namespace IceVessaSocket {

Instance::Instance(const Ice::CommunicatorPtr& communicator, Ice::Short type, const std::string& protocol, bool secure)
    : IceInternal::ProtocolInstance(communicator, type, protocol, secure), m_communicator(communicator)
{
}

Instance::~Instance() {}

} // namespace IceVessaSocket
