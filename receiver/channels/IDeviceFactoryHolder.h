#pragma once

#include "core/LegacyProtocol/Session/SessionIntf.h"

// What a channel wrapper needs of its receiver session: the device factory of the current
// connection. The receiver session implements it; called on the UI thread.
namespace Receiver {

class IDeviceFactoryHolder {
public:
    virtual ~IDeviceFactoryHolder() = default;
    // A new reference to the device factory, or a null handle when the session has none.
    virtual OrvCore::ReceiverSessionIntfPtr getDeviceFactory() = 0;
};

} // namespace Receiver
