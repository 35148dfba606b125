#pragma once

#include "core/LegacyProtocol/Sender/Services/CodecService.h"
#include "core/LegacyProtocol/Sender/Services/ISenderSystem.h"
#include "core/LegacyProtocol/Sender/Services/LensService.h"
#include "core/LegacyProtocol/Sender/Services/SenderDeviceFactory.h"
#include "core/LegacyProtocol/Sender/Services/SenderDisplayService.h"
#include "core/LegacyProtocol/Sender/Services/StreamControlService.h"
#include "receiver/connection/contract/IConnection.h"

#include <memory>
#include <mutex>

class IceNetwork;

// ISenderSystem over the connection's IceNetwork. Registers, in this order, "SenderDisplay",
// "StreamControl", "CodecIntf" and "LensIntf" under each servant's own identity and
// "SenderDeviceFactory" under the factory's session id.
// Failures (Utilities::Exception, "<method> - <reason>"): a null connection ("Invalid connection
// object"), a network that is no IceNetwork ("Only supports IceNetwork"), no remote service
// "Receiver" ("Receiver proxy not registered"); a registration's own exception passes through
// after the registrations already made have been taken back.
// The destructor removes the five services (each removal's failure is swallowed) and releases the
// servants; it sends nothing to the receiver except the device factory's farewell, which is
// queued, not awaited. The connection must outlive the system.
class SenderSystem : public ISenderSystem {
public:
    explicit SenderSystem(IConnection* connection);
    ~SenderSystem() override;

    SenderSystem(const SenderSystem&) = delete;
    SenderSystem& operator=(const SenderSystem&) = delete;

    void receiverRegistered() override;
    ISenderDisplayService& senderDisplay() override;
    IStreamControlService& streamControl() override;
    ICodecService& codecControl() override;
    ILensService& lensControl() override;
    ISenderDeviceFactory& deviceFactory() override;
    std::shared_ptr<IReceiverProxy> receiverProxy() override;

    // The service names, in registration order.
    static const char* const kServiceNames[5];

private:
    std::shared_ptr<IceNetwork> iceNetwork(const char* method) const;
    void registerServices(IceNetwork& network);
    void removeServices(std::size_t count);

    IConnection* m_connection;
    SenderDisplayServicePtr m_display;
    StreamControlServicePtr m_streamControl;
    CodecServicePtr m_codec;
    LensServicePtr m_lens;
    SenderDeviceFactoryPtr m_deviceFactory;

    mutable std::mutex m_receiverMutex;
    std::shared_ptr<IReceiverProxy> m_receiver;
};
