#include "Extensions/Kinetra/VideoProtocol/Generations.h"

#include "Extensions/Kinetra/VideoProtocol/UnavailableProtocol.h"
#include "utilities/Exception.h"

namespace DisplayStream {

// The generation's client and sending-side objects are not part of this build yet; the client's
// stand-in keeps the generation in the selection under its own name.
IProtocolPtr createClient(ConnectionHolder, std::shared_ptr<ICompositor>, std::shared_ptr<IReceiverSystem>)
{
    return std::make_shared<UnavailableProtocol>("Display Stream Client");
}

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
