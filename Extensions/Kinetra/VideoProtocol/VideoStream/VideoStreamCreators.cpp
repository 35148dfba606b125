#include "Extensions/Kinetra/VideoProtocol/Generations.h"

#include "Extensions/Kinetra/VideoProtocol/ProtocolFactory.h"
#include "Extensions/Kinetra/VideoProtocol/UnavailableProtocol.h"
#include "utilities/Exception.h"

namespace VideoStream {

// The generation's client and service are not part of this build yet; the client's stand-in keeps
// the generation in the selection under its own name while the switch is on.
IProtocolPtr createClient(ConnectionHolder holder, std::shared_ptr<ICompositor>)
{
    if (!isVSEnabled(holder.connection)) {
        throw Utilities::Exception("VideoStream::createClient - VideoStream is not enabled");
    }
    return std::make_shared<UnavailableProtocol>("VideoStreamClient");
}

std::shared_ptr<ExtensionObject> createService(IConnection* connection, std::shared_ptr<VideoSourceManager>)
{
    if (!isVSEnabled(connection)) {
        throw Utilities::Exception("VideoStream::createService - VideoStream is not enabled");
    }
    throw Utilities::Exception("VideoStream::createService - the sending side is not part of this build");
}

} // namespace VideoStream
