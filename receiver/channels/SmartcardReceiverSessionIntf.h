#pragma once

#include "core/LegacyProtocol/Session/SessionIntf.h"

#include <IceUtil/Handle.h>

#include <vector>

// The local face of the smartcard channel: a request for the local card.
namespace Smartcard {

class SmartcardReceiverSessionIntf : public virtual OrvCore::DeviceSessionIntf {
public:
    virtual void onDeviceRequest(const std::vector<unsigned char>& request) = 0;
};

} // namespace Smartcard
