#pragma once

#include "core/LegacyProtocol/Sender/Services/DeviceSession.h"
#include "core/LegacyProtocol/Sender/Services/ISenderDeviceFactory.h"
#include "receiver/connection/contract/IConnection.h"

#include <SenderSessionIceIntf.h>

#include <mutex>

// The sender's servant of OrvCore::SenderSessionIceIntf, the object a receiver pairs its main
// session with. It creates nothing itself: every create and remove request and the pairing events
// go to the installed router; without one a create request answers a null proxy and the rest do
// nothing. Session name "SessionFactoryIce"; the session id names its Ice identity.
// Threads: Ice server threads, several at once; the router reference is guarded, router calls run
// without the lock (pairing hooks under the pairing lock, see SenderDeviceSession).
// Ownership: held by Ice handles; the router strongly; the connection is not owned and must
// outlive the servant's use by the sender system.
class SenderDeviceFactory : public ISenderDeviceFactory, public SenderDeviceSession<OrvCore::SenderSessionIceIntf> {
public:
    explicit SenderDeviceFactory(IConnection* connection);
    ~SenderDeviceFactory() override;

    std::shared_ptr<ISenderDeviceFactoryRouter>
    installRouter(std::shared_ptr<ISenderDeviceFactoryRouter> router) override;

    Ice::ObjectPrx createVirtualAudioDevice(const Ice::Current& current) override;
    Ice::ObjectPrx createPhysicalMicDevice(const Ice::Current& current) override;
    Ice::ObjectPrx createKeybdMouseDevice(const Ice::Current& current) override;
    Ice::ObjectPrx createPenDevice(const Ice::Current& current) override;
    Ice::ObjectPrx createVirtualUsbDevice(const Ice::Current& current) override;
    Ice::ObjectPrx createClipboardDevice(const Ice::Current& current) override;
    Ice::ObjectPrx createSmartcardBusTransport(const Ice::Current& current) override;
    void removeDeviceSession(const std::string& sessionId, const Ice::Current& current) override;

    void onConnect(OrvCore::SessionIceIntfPrx receiverSession) override;
    void onDisconnect() override;

    IConnection* connection() const { return m_connection; }

private:
    std::shared_ptr<ISenderDeviceFactoryRouter> router() const;

    IConnection* m_connection;
    mutable std::mutex m_routerMutex;
    std::shared_ptr<ISenderDeviceFactoryRouter> m_router;
};

using SenderDeviceFactoryPtr = IceUtil::Handle<SenderDeviceFactory>;
