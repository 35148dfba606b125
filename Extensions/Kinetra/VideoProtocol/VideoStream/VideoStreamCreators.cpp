/*
 * Builds the VideoStream client and service, each only after isVSEnabled has confirmed the switch
 * for the connection. A refusal is an exception, which the callers that collect protocols and
 * services turn into a missing entry.
 */
#include "Extensions/Kinetra/VideoProtocol/Generations.h"

#include "Extensions/Kinetra/VideoProtocol/ProtocolFactory.h"
#include "Extensions/Kinetra/VideoStream/Sender/VideoStreamService.h"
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

// The host starts the service once the connection is set up.
std::shared_ptr<ExtensionObject> createService(IConnection* connection, std::shared_ptr<VideoSourceManager> sources)
{
    if (!isVSEnabled(connection)) {
        throw Utilities::Exception("VideoStream::createService - VideoStream is not enabled");
    }
    // VideoStreamExtension creates its source manager only when initialized for the sending side,
    // so the pointer can be empty here.
    if (!sources) {
        throw Utilities::Exception("VideoStream::createService - The sending side has no video sources");
    }
    return std::make_shared<::VideoStreamService>(connection, std::move(sources));
}

} // namespace VideoStream
