#pragma once

#include "core/LegacyProtocol/Session/DeviceSessionIce.h"
#include "receiver/clipboard/ClipboardDeviceSessionIntf.h"

// The receiver's end of the clipboard channel. Until the clipboard hub exists it is a null
// channel: it pairs with the sender's clipboard device, announces nothing, drops what the sender
// announces or pushes and answers a fetch with no data. Threads: the framework's.
namespace OrvClipboard {

class ClipboardDeviceSessionIce : public OrvCore::DeviceSessionIce<ClipboardDeviceSessionIntf> {
public:
    // Unpaired, with its servant set; a null adapter is allowed.
    static IceUtil::Handle<ClipboardDeviceSessionIce> create(const Ice::CommunicatorPtr& communicator,
                                                             const Ice::ObjectAdapterPtr& adapter);

protected:
    ClipboardDeviceSessionIce(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter);
};
typedef IceUtil::Handle<ClipboardDeviceSessionIce> ClipboardDeviceSessionIcePtr;

} // namespace OrvClipboard
