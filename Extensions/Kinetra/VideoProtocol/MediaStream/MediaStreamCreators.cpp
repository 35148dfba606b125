#include "Extensions/Kinetra/VideoProtocol/Generations.h"

#include "Extensions/Kinetra/MediaStream/MediaStreamClientProtocol.h"
#include "utilities/Exception.h"

namespace MediaStream {

IProtocolPtr createClient(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor,
                          std::shared_ptr<IReceiverSystem> legacySystem)
{
    return std::make_shared<KinetraMediaStream::MediaStreamClientProtocol>(std::move(holder), std::move(compositor),
                                                                           std::move(legacySystem));
}

// The sending side is not part of this build.
std::shared_ptr<ExtensionObject> createService(IConnection*, const std::vector<std::shared_ptr<IProtocolObject>>&)
{
    throw Utilities::Exception("MediaStream::createService - the sending side is not part of this build");
}

std::vector<std::shared_ptr<IProtocolObject>> createProtocolObjects(unsigned, ISystemInterface*,
                                                                    std::shared_ptr<VideoSourceManager>)
{
    return {};
}

} // namespace MediaStream
