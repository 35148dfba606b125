#pragma once

#include "core/LegacyProtocol/Session/IReceiverDeviceMaker.h"

namespace Receiver {

// The program's channels for the receiver's device factory: audio playback and microphone
// (receiver/audio), keyboard and mouse and pen (receiver/channels), USB (receiver/usb) and the
// clipboard (receiver/clipboard), each built with the settings the program runs them with.
// Holds nothing; any thread (the factory calls it under its own lock).
class ReceiverDeviceMaker : public OrvCore::IReceiverDeviceMaker {
public:
    Made make(Device device, const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter) override;
};

} // namespace Receiver
