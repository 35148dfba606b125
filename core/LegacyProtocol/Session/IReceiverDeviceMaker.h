#pragma once

#include "core/LegacyProtocol/Session/SessionIntf.h"

#include <Ice/Ice.h>

#include <functional>
#include <string>

namespace OrvCore {

// Builds the receiver's end of each device channel for the receiver's device factory
// (ReceiverSessionIce). The channels belong to the application above this layer, which registers
// its maker with each factory (ReceiverSessionIce::setDeviceMaker) before the first creation.
//
// Threads: called on the creating thread with the factory's lock held, so a maker builds the
// local session only and calls no peer; the pairing it returns runs later, without that lock.
class IReceiverDeviceMaker {
public:
    enum class Device { PhysicalAudio, VirtualMic, KeybdMouse, Pen, PhysicalUsb, Clipboard };

    // A new device session, and how to pair it as the initiator with the sender's matching
    // session: the device's own SessionIce<I>::connect (peer, adapter, endpoints, adapter name,
    // identity).
    struct Made {
        DeviceSessionIntfPtr session;
        std::function<void(const SessionIceIntfPrx&, const Ice::ObjectAdapterPtr&, const std::string&,
                           const std::string&, const std::string&)>
            connect;
    };

    virtual ~IReceiverDeviceMaker() = default;

    // adapter: the factory's own, or null for a device that finds its own when it is paired.
    // Never a null session: a device it cannot build is an exception.
    virtual Made make(Device device, const Ice::CommunicatorPtr& communicator,
                      const Ice::ObjectAdapterPtr& adapter) = 0;
};

} // namespace OrvCore
