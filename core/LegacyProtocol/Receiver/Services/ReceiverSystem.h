#pragma once

#include "core/LegacyProtocol/Receiver/Services/IReceiverSystem.h"
#include "core/LegacyProtocol/Receiver/Services/ReceiverService.h"
#include "receiver/connection/contract/IConnection.h"

class IceNetwork;

// IReceiverSystem over the connection's IceNetwork. Registers its ReceiverService as
// "ReceiverIntf" and a cursor media plane as "CursorMediaPlane". Failures: Utilities::Exception
// ("Invalid connection", "Only supports IceNetwork", "Invalid sender proxy",
// "ReceiverSystem::cursorMediaPlane - No installed cursor media plane"); network and Ice errors
// pass through. The destructor removes both services, stops the receiver service and closes the
// proxies' connections without waiting for the peer (forcefully while the connection is
// disconnecting forcefully, else gracefully), so an unresponsive sender cannot hold it up.
class ReceiverSystem : public IReceiverSystem {
public:
    explicit ReceiverSystem(IConnection* connection);
    ~ReceiverSystem() override;

    ReceiverSystem(const ReceiverSystem&) = delete;
    ReceiverSystem& operator=(const ReceiverSystem&) = delete;

    IReceiverService& receiver() override;
    ICursorMediaPlaneService& cursorMediaPlane() override;
    void initializeRemoteProxies(std::shared_ptr<ISenderProxy> senderProxy) override;
    std::shared_ptr<ISenderProxy> senderProxy() override;
    std::shared_ptr<ICodecProxy> codecProxy() override;
    std::shared_ptr<ILensProxy> lensProxy() override;
    std::shared_ptr<ISenderDisplayProxy> displayProxy() override;
    std::shared_ptr<IStreamControlProxy> streamControlProxy() override;
    void createCursorMediaPlane(std::string name) override;
    void installReceiverService() override;

private:
    std::shared_ptr<IceNetwork> iceNetwork();

    IConnection* m_connection;
    ReceiverServicePtr m_receiverService;
    CursorMediaPlaneServicePtr m_cursorMediaPlane;
    std::shared_ptr<ISenderProxy> m_senderProxy;
    std::shared_ptr<ICodecProxy> m_codecProxy;
    std::shared_ptr<ILensProxy> m_lensProxy;
    std::shared_ptr<ISenderDisplayProxy> m_displayProxy;
    std::shared_ptr<IStreamControlProxy> m_streamControlProxy;
};
