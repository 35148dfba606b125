#pragma once

#include "ProtocolFactory.h"
#include "contract/IProtocol.h"

#include "receiver/extensions/ExtensionObject.h"
#include "receiver/extensions/ILegacyClient.h"
#include "receiver/extensions/IRemoteClient.h"
#include "receiver/extensions/IVideoClient.h"

#include <memory>

// The one object the extension offers each connection on the receiving side: it takes the host's
// compositor and the connection's legacy receiver system, asks its factory which protocol
// generations apply, tries them in that order and keeps the first that connects until disconnect.
//
// Threads: the host calls initialize, setCompositor and connect on the connection's connect thread
// in that order, and disconnect on its disconnect path, never at the same time; no lock.
class VideoRemoteClient : public ExtensionObject, public IRemoteClient, public IVideoClient, public ILegacyClient {
public:
    // Throws Utilities::Exception "Invalid connection object" for a null connection.
    VideoRemoteClient(IConnection* connection, std::unique_ptr<ProtocolFactory> factory);
    ~VideoRemoteClient() override;

    // "VideoRemoteClient".
    std::string getId() const override;
    // RemoteClient, Video and LegacyProtocol: 25.
    unsigned features() override;
    // The receiving side.
    unsigned mode() override;

    // Tries the factory's generations in order. Connected with the first that connects; a failure
    // is reported to the connection as an issue and the next one is tried; ConnectFailed when all
    // fail. Throws Utilities::TransportProtocolMismatchException "No valid video protocol to
    // connect with" when none applies, and passes on what the factory or a protocol throws.
    ClientConnectResult connect() override;
    // Disconnects and drops the active protocol, if any.
    void disconnect() override;

    // TakesCompositor: the client draws into the host's compositor.
    unsigned getMode() override;
    std::shared_ptr<ICompositor> getCompositor() override;
    // Throws Utilities::Exception "Invalid compositor supplied" for a null compositor.
    void setCompositor(std::shared_ptr<ICompositor> compositor) override;

    // Throws Utilities::Exception "Invalid legacy system supplied" for a null system.
    void initialize(std::shared_ptr<IReceiverSystem> system) override;
    // Always throws Utilities::Exception: the client serves the receiving side only.
    void initialize(std::shared_ptr<ISenderSystem> system) override;

private:
    IProtocolPtr m_active;
    std::shared_ptr<IReceiverSystem> m_legacySystem;
    std::shared_ptr<ICompositor> m_compositor;
    std::unique_ptr<ProtocolFactory> m_factory;
};
