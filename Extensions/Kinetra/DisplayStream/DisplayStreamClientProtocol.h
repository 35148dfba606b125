#pragma once

#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"
#include "Extensions/Kinetra/VideoProtocol/contract/IProtocol.h"
#include "utilities/Statistics/DataTrackerHelper.h"

#include <memory>
#include <string>

class ICompositor;
class IConnection;
class IReceiverSystem;

namespace DisplayStream {

class DisplayStreamPipelineManager;

// The DisplayStream generation's receiving-side client: when "Legacy.Video.AllowOverride" names
// "DisplayStream" (exactly), connect builds the connection's pipeline manager, which takes the
// legacy receiver's video over, and sets "Legacy.Video.OverrideInstalled" to "1". The connection's
// "Legacy.Video.DisplayStream.ActiveCodec" is registered here only when the connection does not
// hold it yet (the host registers it for every connection). Publishes the connect time as the
// tracker "ConnectionTime" (30 samples) under "DisplayStreamClientProtocol".
//
// Threads: the connection's connect thread (connect and disconnect never at once). The
// constructor throws Utilities::Exception for a null connection, compositor or receiver system
// and a connection without properties; connect reports every failure as ConnectFailed.
class DisplayStreamClientProtocol : public IProtocol {
public:
    DisplayStreamClientProtocol(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor,
                                std::shared_ptr<IReceiverSystem> receiverSystem);
    ~DisplayStreamClientProtocol() override;
    DisplayStreamClientProtocol(const DisplayStreamClientProtocol&) = delete;
    DisplayStreamClientProtocol& operator=(const DisplayStreamClientProtocol&) = delete;

    ClientConnectResult connect() override;
    // Lets the pipeline manager go, which puts the earlier video router back.
    void disconnect() override;
    // "Display Stream Client".
    std::string id() override;

    std::shared_ptr<DisplayStreamPipelineManager> pipelineManager() const { return m_pipelineManager; }

private:
    void tryConnect();

    IConnection* m_connection;
    std::shared_ptr<ICompositor> m_compositor;
    std::shared_ptr<IReceiverSystem> m_receiverSystem;
    std::shared_ptr<DisplayStreamPipelineManager> m_pipelineManager;
    Utilities::DataTrackerHelper m_trackers;
};

} // namespace DisplayStream
