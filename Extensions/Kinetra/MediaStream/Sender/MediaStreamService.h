#pragma once

#include "receiver/extensions/ExtensionObject.h"
#include "receiver/extensions/ILegacyClient.h"
#include "receiver/extensions/IRemoteService.h"
#include "utilities/Statistics/ExecutionDataTrackerHelper.h"

#include <memory>
#include <string>

class MediaStreamSourceManager;
class StreamControl;

// The per-connection object through which the sending side offers MediaStream to one receiver:
// start checks that the connection allows the protocol ("MediaStream" among the words of
// "Legacy.Video.AllowOverride"), makes the connection's stream control over the extension-wide
// source manager and installs it as the router of the sender system's stream-control servant,
// which holds it weakly; stop releases it, and with it the connection's streams.
//
// The host's thread: construct, initialize (the sender system), start, stop, in that order.
// Failures are Utilities::Exception to the caller; nothing is logged here.
class MediaStreamService : public ExtensionObject, public IRemoteService, public ILegacyClient {
public:
    static const std::string s_dataTrackerName;
    static const std::string s_statisticsBaseName;

    // Throws "Invalid source manager supplied"; the base rejects a null connection.
    MediaStreamService(IConnection* connection, std::shared_ptr<MediaStreamSourceManager> sourceManager);
    ~MediaStreamService() override;

    std::string getId() const override { return "Mediastream Service"; }
    unsigned features() override;
    unsigned mode() override { return 2; }
    // Throws "MediaStreamService::start - No legacy system supplied" before initialize, "Connection
    // Properties required to make a MediaStream connection" and "Not allowed to override the
    // media stream"; none of these installs a router.
    bool start() override;
    void stop() override;
    // Throws "MediaStreamService::initialize - Invalid legacy system supplied" for an empty one,
    // keeping the earlier.
    void initialize(std::shared_ptr<ISenderSystem> system) override;
    void initialize(std::shared_ptr<IReceiverSystem>) override {}

    std::shared_ptr<StreamControl> streamControl() const { return m_streamControl; }

private:
    std::shared_ptr<ISenderSystem> m_senderSystem;
    std::shared_ptr<MediaStreamSourceManager> m_sourceManager;
    std::shared_ptr<StreamControl> m_streamControl;
    Utilities::ExecutionDataTrackerHelper m_startTracker;
};
