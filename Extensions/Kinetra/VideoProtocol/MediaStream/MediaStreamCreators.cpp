/*
 * Builds the client, service and source manager of the MediaStream generation.
 * createProtocolObjects makes the source manager when the extension has the sending role, and
 * createService picks it out of the object list by type to share it with each connection's
 * service.
 */
#include "Extensions/Kinetra/VideoProtocol/Generations.h"

#include "Extensions/Kinetra/MediaStream/MediaStreamClientProtocol.h"
#include "Extensions/Kinetra/MediaStream/Sender/MediaStreamService.h"
#include "Extensions/Kinetra/MediaStream/Sender/MediaStreamSourceManager.h"
#include "receiver/extensions/ExtensionMode.h"
#include "utilities/Exception.h"

namespace MediaStream {

IProtocolPtr createClient(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor,
                          std::shared_ptr<IReceiverSystem> legacySystem)
{
    return std::make_shared<KinetraMediaStream::MediaStreamClientProtocol>(std::move(holder), std::move(compositor),
                                                                           std::move(legacySystem));
}

// The service works over the sending side's one source manager; without it (a receiving-only
// extension) the constructor refuses the empty pointer.
std::shared_ptr<ExtensionObject> createService(IConnection* connection,
                                               const std::vector<std::shared_ptr<IProtocolObject>>& objects)
{
    std::shared_ptr<MediaStreamSourceManager> sources;
    for (const auto& object : objects) {
        // Every pass overwrites sources, null included, so the break is what keeps a match:
        // without it, a later object of another type would clear it. If nothing matches, the
        // pointer is empty after the loop.
        sources = std::dynamic_pointer_cast<MediaStreamSourceManager>(object);
        if (sources)
            break;
    }
    return std::make_shared<MediaStreamService>(connection, std::move(sources));
}

std::vector<std::shared_ptr<IProtocolObject>> createProtocolObjects(unsigned modeBits, ISystemInterface* system,
                                                                    std::shared_ptr<VideoSourceManager> sources)
{
    // Both the Service bit and a video source manager are needed. With modeBits 3 and null sources
    // the result is an empty list, not an exception.
    if ((modeBits & static_cast<unsigned>(ExtensionMode::Service)) == 0 || !sources)
        return {};
    return {std::make_shared<MediaStreamSourceManager>(system, std::move(sources))};
}

} // namespace MediaStream
