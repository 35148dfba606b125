#pragma once

#include "receiver/channels/IDeviceFactoryHolder.h"
#include "receiver/channels/SmartcardReceiverSessionIce.h"

// The receiver session's keeper of its smartcard channel. The factory makes no smartcard channel
// on this platform and isSupported is false, so none is built in practice. UI thread.
namespace Receiver {

class SmartcardSession {
public:
    // Throws IceUtil::NullHandleException without a device factory.
    explicit SmartcardSession(IDeviceFactoryHolder& session);
    virtual ~SmartcardSession();

    Smartcard::SmartcardReceiverSessionIcePtr getSmartcardSession() const { return m_smartcardSession; }
    static bool isSupported() { return Smartcard::SmartcardReceiverSessionIce::isSupported(); }

private:
    IDeviceFactoryHolder& m_session;
    Smartcard::SmartcardReceiverSessionIcePtr m_smartcardSession;
};

} // namespace Receiver
