#pragma once

#include "DomainPipelineConfiguration.h"
#include "IVideoProtocolFeature.h"
#include "PipelineControlProxy.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class IConnection;

// A pipeline name with its configuration.
using ChosenConfiguration = std::pair<std::string, DomainPipelineConfiguration>;

// The receiver's feature for a source's optional "PipelineControl" interface: settles which
// encode pipeline of the source the receiver decodes. While the sender offers the interface it
// has the sender create the pipeline "Default" from the receiver's wished configurations
// (setup); otherwise it picks one of the source's pipelines (pickConfiguration).
//
// Threads: enable and disable may arrive on an Ice server thread while the source observer uses
// the feature; the held interface is guarded by a mutex, the flag is atomic. setup and
// pickConfiguration make blocking calls to the sender and read the connection's settings.
class PipelineControl : public IVideoProtocolFeature {
public:
    // connection is not owned and must outlive the feature; ownerId is the id text of the extension
    // object the protocol works for.
    PipelineControl(IConnection* connection, std::string ownerId);

    void enable(std::shared_ptr<IVideoStreamInterfaceProxy> interface) override;
    void disable() override;
    bool isEnabled() const override;
    // "PipelineControl".
    std::string id() const override;

    // Has the sender create the pipeline "Default" from the wished configurations. Throws
    // Utilities::Exception when no interface was offered; failures of the call reach the caller.
    ChosenConfiguration setup();
    // The first pipeline by name that matches a wished configuration, else the first the local
    // decode path supports; throws Utilities::Exception "...pickConfiguration - No valid
    // configurations and not allowed to create one" when none fits.
    ChosenConfiguration pickConfiguration(DomainPipelineConfigurations configurations);
    // The source observer's notices of pipelines made and removed; nothing to do.
    void updateView(std::string name, DomainPipelineConfiguration configuration);
    void updateView(std::string name);

    // The wished configurations, most wished first: H.264 when the connection allows it and the
    // registry knows it, then the preferred legacy codec.
    std::vector<VideoStream::EncodeConfiguration> preferredConfiguration();
    DomainPipelineConfigurations::const_iterator scanForPreferred(const DomainPipelineConfigurations& configurations);
    DomainPipelineConfigurations::const_iterator scanForSupported(const DomainPipelineConfigurations& configurations);
    // "ImageCodec.IsH264Enabled" of the connection and avcPossible.
    bool isAVCConnection();
    // Whether the component registry knows H.264 (4:2:0, 8 bits, lossy).
    bool avcPossible();
    // The first known name of "Legacy.Video.DisplayStream.PreferredCodecOrder", else Tavix3. An
    // unknown name is skipped with a WARN line.
    VideoStream::CodecData pickLegacyCodec();

private:
    std::shared_ptr<PipelineControlProxy> interface() const;

    IConnection* m_connection;
    std::string m_ownerId;
    std::atomic<bool> m_enabled{false};
    mutable std::mutex m_mutex;
    std::shared_ptr<PipelineControlProxy> m_interface;
};
