#pragma once

#include "core/LegacyProtocol/Session/DeviceFactoryIce.h"
#include "core/LegacyProtocol/Session/SessionIceImpl.h"
#include "receiver/channels/IDeviceFactoryHolder.h"
#include "receiver/channels/MacKeybdMouseReceiverSessionIce.h"
#include "receiver/channels/MacPenReceiverSessionIce.h"
#include "receiver/channels/SmartcardReceiverSessionIce.h"

#include <SenderSessionIceIntf.h>

#include <IceUtil/UUID.h>

// The receiver's device factory as the channel wrappers meet it, for tests: it creates the
// channel sessions of this folder, obtains the sender's half from the sender's factory proxy and
// pairs the two. The keyboard layout of new keyboard and mouse sessions can be given.
namespace Receiver {
namespace Testing {

class TestReceiverDeviceFactory : public OrvCore::DeviceFactoryIce<OrvCore::ReceiverSessionIntf> {
public:
    static IceUtil::Handle<TestReceiverDeviceFactory> create(const Ice::CommunicatorPtr& communicator,
                                                             const Ice::ObjectAdapterPtr& adapter,
                                                             const OrvCore::SenderSessionIceIntfPrx& sender,
                                                             std::shared_ptr<Platform::IKeyboardLayout> layout)
    {
        IceUtil::Handle<TestReceiverDeviceFactory> factory = new TestReceiverDeviceFactory(communicator, adapter);
        factory->m_sender = sender;
        factory->m_layout = std::move(layout);
        return factory;
    }

    OrvCore::DeviceSessionIntfPtr createKeybdMouseDevice() override
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        const OrvKeybdMouse::MacKeybdMouseReceiverSessionIcePtr session =
            OrvKeybdMouse::MacKeybdMouseReceiverSessionIce::create(m_communicator, m_adapter, m_layout);
        m_deviceSessions.push_back(session);
        session->connect(OrvCore::SessionIceIntfPrx::uncheckedCast(m_sender->createKeybdMouseDevice()), m_adapter, "",
                         IceUtil::generateUUID(), "");
        m_pairedDeviceSessions.push_back(session);
        return session;
    }

    OrvCore::DeviceSessionIntfPtr createPenDevice() override
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        const OrvPen::MacPenReceiverSessionIcePtr session =
            OrvPen::MacPenReceiverSessionIce::create(m_communicator, m_adapter);
        m_deviceSessions.push_back(session);
        session->connect(OrvCore::SessionIceIntfPrx::uncheckedCast(m_sender->createPenDevice()), m_adapter, "",
                         IceUtil::generateUUID(), "");
        m_pairedDeviceSessions.push_back(session);
        return session;
    }

    OrvCore::DeviceSessionIntfPtr createSmartcardDeviceTransport() override { return nullptr; }
    OrvCore::DeviceSessionIntfPtr createPhysicalAudioDevice() override { return nullptr; }
    OrvCore::DeviceSessionIntfPtr createPhysicalUsbDevice() override { return nullptr; }
    OrvCore::DeviceSessionIntfPtr createClipboardDevice() override { return nullptr; }

    std::size_t deviceCount() { return locked(m_deviceSessions).size(); }

private:
    using OrvCore::DeviceFactoryIce<OrvCore::ReceiverSessionIntf>::DeviceFactoryIce;

    OrvCore::SenderSessionIceIntfPrx m_sender;
    std::shared_ptr<Platform::IKeyboardLayout> m_layout;
};
typedef IceUtil::Handle<TestReceiverDeviceFactory> TestReceiverDeviceFactoryPtr;

// A receiver session that holds a factory, or none.
class FactoryHolder : public IDeviceFactoryHolder {
public:
    OrvCore::ReceiverSessionIntfPtr getDeviceFactory() override { return m_factory; }
    OrvCore::ReceiverSessionIntfPtr m_factory;
};

} // namespace Testing
} // namespace Receiver
