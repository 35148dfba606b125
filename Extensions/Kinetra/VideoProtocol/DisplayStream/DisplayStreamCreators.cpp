#include "Extensions/Kinetra/VideoProtocol/Generations.h"

#include "Extensions/Kinetra/DisplayStream/DisplayStreamClientProtocol.h"
#include "utilities/Exception.h"

namespace DisplayStream {

IProtocolPtr createClient(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor,
                          std::shared_ptr<IReceiverSystem> legacySystem)
{
    return std::make_shared<DisplayStreamClientProtocol>(std::move(holder), std::move(compositor),
                                                         std::move(legacySystem));
}

// The sending side is not part of this build yet.

std::shared_ptr<ExtensionObject> createService(IConnection*, const std::vector<std::shared_ptr<IProtocolObject>>&)
{
    throw Utilities::Exception("DisplayStream::createService - the sending side is not part of this build");
}

std::vector<std::shared_ptr<IProtocolObject>> createProtocolObjects(unsigned, ISystemInterface*,
                                                                    std::shared_ptr<VideoSourceManager>)
{
    return {};
}

} // namespace DisplayStream
