#pragma once

#include "receiver/channels/IDeviceFactoryHolder.h"
#include "utilities/Log/LogStream.h"

#include <IceUtil/Exception.h>

#include <string>

// What the audio, microphone, clipboard and USB wrappers share: the sample rate of a quality
// index, and handing a device session back to the session's device factory.
namespace Receiver {

// The sample rate of an audio quality index (0: 11025, 1: 22050, 2: 44100 Hz); 0 for any other.
inline int audioQualityRate(int quality)
{
    static const int kRates[] = {11025, 22050, 44100};
    return static_cast<unsigned>(quality) < 3u ? kRates[quality] : 0;
}

// The session's device factory; throws IceUtil::NullHandleException when it has none.
inline OrvCore::ReceiverSessionIntfPtr requireDeviceFactory(IDeviceFactoryHolder& session)
{
    OrvCore::ReceiverSessionIntfPtr factory = session.getDeviceFactory();
    if (!factory) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return factory;
}

// Takes device out of the factory's lists, which disconnects it and removes its servant. Never
// throws: a missing factory or device, or an Ice error, is logged after text.
template <typename Device>
void removeFromDeviceFactory(IDeviceFactoryHolder& session, const Device& device, const char* text)
{
    try {
        if (!device) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        requireDeviceFactory(session)->removeDeviceSession(device->getSessionId());
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR(text << ex);
    }
}

// Switches a wrapper's device channel on or off; a wrapper without its channel throws.
template <typename Device> void switchDevice(const Device& device, bool on)
{
    if (!device) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    if (on) {
        device->enable();
    } else {
        device->disable();
    }
}

} // namespace Receiver
