#pragma once

#include "receiver/extensions/IExtension.h"
#include "utilities/Log/LogLevel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class IProtocolObject;
class ISystemLogger;
namespace Pipeline {
class VideoSourceManager;
}
using VideoSourceManager = Pipeline::VideoSourceManager;

namespace Utilities {
class IProperties;
class Statistics;
} // namespace Utilities

// The video extension's one extension object. initialize binds the library's logger, statistics
// and settings to the host's; createComponents gives each connection its objects (on the receiving
// side one VideoRemoteClient); shutdown undoes initialize. The sending side's shared objects are
// built only under mode bit 2.
//
// Threads: initialize and shutdown on the host's start-up and shutdown paths; createComponents on
// the connect threads, possibly at once, reading only what initialize left. No lock.
class VideoStreamExtension : public IExtension {
public:
    // The name of the library's node in the host statistics tree: "Video".
    static const std::string s_extensionStatsName;

    VideoStreamExtension();
    ~VideoStreamExtension() override;

    // "Video Stream Extension".
    std::string getId() const override;
    // 1.1.0.0.
    Version getVersion() const override;
    // 20.4.2.9063.
    Version getExtensionAPIVersion() const override;
    // Throws Utilities::Exception "Invalid system interface supplied" for a null system and
    // "Invalid statistics system supplied" when the host has no statistics; on the sending side
    // what the video source manager throws (for example without a layout monitor). A failure
    // leaves the steps before it in force.
    void initialize(ISystemInterface* system, unsigned modeBits) override;
    void shutdown() override;
    // Bit 2: the sending-side services that can be built; bit 1: one VideoRemoteClient, whose
    // construction failure reaches the caller.
    std::vector<std::shared_ptr<ExtensionObject>> createComponents(IConnection* connection, unsigned modeBits) override;
    // Logs each object's id at INFO and keeps it until shutdown.
    void addProtocolObjects(std::vector<std::shared_ptr<IProtocolObject>> objects) override;

private:
    void bindLogger(const std::shared_ptr<ISystemLogger>& logger);

    std::shared_ptr<VideoSourceManager> m_sourceManager;
    std::vector<std::shared_ptr<IProtocolObject>> m_protocolObjects;
    // The host holds it weakly only.
    std::shared_ptr<std::function<void(Utilities::Log::Level)>> m_levelChangeHandler;
    std::shared_ptr<Utilities::Statistics> m_hostStatistics;
};

// Carries an older setting's value over to its newer name: when source was set anywhere (its
// source is not DEFAULT) and target was not, target takes source's value and source. A missing key
// or a refused value is logged at WARN "Unable to update linked property: " and the reason.
void updatePropertyIfLinkChanged(std::shared_ptr<Utilities::IProperties> properties, std::string source,
                                 std::string target);
