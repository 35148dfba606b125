#include "Extensions/Kinetra/VideoProtocol/Generations.h"

#include "Extensions/Kinetra/VideoProtocol/ProtocolFactory.h"
#include "Extensions/Kinetra/VideoStream/VideoStreamClient.h"
#include "utilities/Exception.h"

namespace VideoStream {

IProtocolPtr createClient(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor)
{
    if (!isVSEnabled(holder.connection)) {
        throw Utilities::Exception("VideoStream::createClient - VideoStream is not enabled");
    }
    return std::make_shared<::VideoStreamClient>(std::move(holder), std::move(compositor));
}

// The sending side is not part of this build yet.
std::shared_ptr<ExtensionObject> createService(IConnection* connection, std::shared_ptr<VideoSourceManager>)
{
    if (!isVSEnabled(connection)) {
        throw Utilities::Exception("VideoStream::createService - VideoStream is not enabled");
    }
    throw Utilities::Exception("VideoStream::createService - the sending side is not part of this build");
}

} // namespace VideoStream
