/*
 * Builds the client, service and source manager of the DisplayStream generation. On the sending
 * side createProtocolObjects makes the source manager first, and createService later finds it
 * again by type in the object list it is handed. The two treat failure differently: a manager that
 * cannot be built is logged and left out, while a service without its manager throws.
 */
#include "Extensions/Kinetra/VideoProtocol/Generations.h"

#include "Extensions/Kinetra/DisplayStream/DisplayStreamClientProtocol.h"
#include "Extensions/Kinetra/DisplayStream/Sender/DisplayStreamService.h"
#include "Extensions/Kinetra/DisplayStream/Sender/DisplayStreamSourceManager.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

namespace DisplayStream {

namespace {
constexpr unsigned kSendingSide = 2;
}

IProtocolPtr createClient(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor,
                          std::shared_ptr<IReceiverSystem> legacySystem)
{
    return std::make_shared<DisplayStreamClientProtocol>(std::move(holder), std::move(compositor),
                                                         std::move(legacySystem));
}

std::shared_ptr<ExtensionObject> createService(IConnection* connection,
                                               const std::vector<std::shared_ptr<IProtocolObject>>& objects)
{
    for (const auto& object : objects) {
        // The cast yields null for an object of another type, so the first source manager in the
        // list is used and the rest are not looked at.
        if (auto manager = std::dynamic_pointer_cast<DisplayStreamSourceManager>(object))
            return std::make_shared<DisplayStreamService>(connection, std::move(manager));
    }
    throw Utilities::Exception("DisplayStream::createService - no DisplayStream source manager");
}

std::vector<std::shared_ptr<IProtocolObject>> createProtocolObjects(unsigned modeBits, ISystemInterface* system,
                                                                    std::shared_ptr<VideoSourceManager> sources)
{
    // Bit 2 decides alone: modeBits 3 goes on to build the manager, modeBits 1 gives an empty
    // list.
    if ((modeBits & kSendingSide) == 0)
        return {};
    try {
        return {std::make_shared<DisplayStreamSourceManager>(system, std::move(sources))};
    } catch (const std::exception& e) {
        // Without video sources the other generations still serve; this one offers nothing.
        LOG_ERROR("no DisplayStream sender: " << e.what());
        return {};
    }
}

} // namespace DisplayStream
