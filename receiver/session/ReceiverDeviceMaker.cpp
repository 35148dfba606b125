#include "receiver/session/ReceiverDeviceMaker.h"

#include "receiver/audio/PhysicalAudioDeviceSessionIce.h"
#include "receiver/audio/VirtualAudioDeviceSessionIce.h"
#include "receiver/channels/MacKeybdMouseReceiverSessionIce.h"
#include "receiver/channels/MacPenReceiverSessionIce.h"
#include "receiver/clipboard/ClipboardDeviceSessionIce.h"
#include "receiver/usb/PhysicalUsbDeviceSessionIce.h"
#include "utilities/Exception.h"

namespace Receiver {
namespace {

// The device as the factory keeps it, and its own pairing as the initiator.
template <typename Handle> OrvCore::IReceiverDeviceMaker::Made madeOf(const Handle& device)
{
    if (!device) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return {OrvCore::DeviceSessionIntfPtr(device.get()),
            [device](const OrvCore::SessionIceIntfPrx& peer, const Ice::ObjectAdapterPtr& adapter,
                     const std::string& endpoints, const std::string& adapterName, const std::string& identityText) {
                device->connect(peer, adapter, endpoints, adapterName, identityText);
            }};
}

} // namespace

OrvCore::IReceiverDeviceMaker::Made ReceiverDeviceMaker::make(Device device, const Ice::CommunicatorPtr& communicator,
                                                              const Ice::ObjectAdapterPtr& adapter)
{
    switch (device) {
    case Device::PhysicalAudio:
        return madeOf(
            OrvAudio::PhysicalAudioDeviceSessionIce::create(communicator, adapter, OrvAudio::PlayModePlatform));
    case Device::VirtualMic:
        return madeOf(
            OrvAudio::VirtualAudioDeviceSessionIce::create(communicator, adapter, OrvAudio::RecordModeDefault));
    case Device::KeybdMouse:
        return madeOf(OrvKeybdMouse::MacKeybdMouseReceiverSessionIce::create(communicator, adapter));
    case Device::Pen:
        return madeOf(OrvPen::MacPenReceiverSessionIce::create(communicator, adapter));
    case Device::PhysicalUsb:
        return madeOf(OrvUsb::PhysicalUsbDeviceSessionIce::create(communicator, adapter));
    case Device::Clipboard:
        return madeOf(OrvClipboard::ClipboardDeviceSessionIce::create(communicator, adapter));
    }
    throw Utilities::Exception("ReceiverDeviceMaker::make: unknown device " + std::to_string(static_cast<int>(device)));
}

} // namespace Receiver
