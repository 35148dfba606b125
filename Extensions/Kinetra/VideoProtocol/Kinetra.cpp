/*
 * Implements the functions the host calls to create and destroy the extension and to register its
 * settings. createProperties turns the host's mode bits into typed options, initializes the
 * pipeline library and then lets each protocol generation add its rows in a fixed order.
 */
#include "Kinetra.h"

#include "VideoStreamExtension.h"

#include "Extensions/Kinetra/VideoProtocol/Generations.h"

#include "Extensions/Kinetra/VideoComponents/VideoPipelineLib.h"
#include "Properties/IProperties.h"
#include "receiver/extensions/ISystemInterface.h"
#include "receiver/extensions/ISystemLogger.h"
#include "utilities/Exception.h"

namespace {

// Bits other than the two roles are dropped: 3 gives both Service and Client, 4 gives an empty
// set.
Cxx::EnumOptions<ExtensionMode> modesOf(unsigned modeBits)
{
    Cxx::EnumOptions<ExtensionMode> modes;
    if ((modeBits & static_cast<unsigned>(ExtensionMode::Service)) != 0) {
        modes = modes | ExtensionMode::Service;
    }
    if ((modeBits & static_cast<unsigned>(ExtensionMode::Client)) != 0) {
        modes = modes | ExtensionMode::Client;
    }
    return modes;
}

} // namespace

// Counterpart of create, which allocates with new.
void Kinetra::destroy(IExtension* extension)
{
    delete extension;
}

IExtension* Kinetra::create(unsigned index)
{
    return index == 0 ? new VideoStreamExtension() : nullptr;
}

unsigned Kinetra::info()
{
    return 1;
}

const char* Kinetra::id()
{
    return "VideoStream";
}

void Kinetra::createProperties(ISystemInterface* system, unsigned modeBits)
{
    // Without a system interface there is neither a property system nor a logger to tell.
    if (system == nullptr) {
        return;
    }
    try {
        // This local pointer keeps the property system alive while the generations work with the
        // raw pointer taken from it.
        const std::shared_ptr<Utilities::IProperties> properties = system->properties();
        if (!properties) {
            // Caught just below, so a missing property system ends up as a log line and not as an
            // exception in the host.
            throw Utilities::Exception("Kinetra::createProperties - Invalid property system supplied");
        }
        const Cxx::EnumOptions<ExtensionMode> modes = modesOf(modeBits);
        VideoPipelineLib::initializeLibrary(system, modeBits);
        MediaStream::registerProperties(properties.get(), modes);
        DisplayStream::registerProperties(properties.get(), modes);
        VideoStream::registerProperties(properties.get(), modes);
    } catch (const std::exception& e) {
        // The logger may be missing as well, in which case the failure passes silently.
        if (const std::shared_ptr<ISystemLogger> logger = system->logger()) {
            logger->print(std::string("ERROR - Kinetra::createProperties - Unable to create the video extension's "
                                      "properties: ") +
                          e.what() + "\n");
        }
    }
}
