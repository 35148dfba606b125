#include "receiver/session/VolumeControl.h"

#include "receiver/audio/PhysicalAudioDeviceSessionIce.h"

namespace Receiver {

void VolumeControl::setVolume(int value)
{
    OrvAudio::PhysicalAudioDeviceSessionIce::setMasterVolume(value / 99.0);
}

int VolumeControl::getVolume()
{
    // Truncated toward zero, as the scale has always been read: a volume set can read back one
    // lower (27 / 99 * 99 is a hair below 27 in binary).
    return static_cast<int>(OrvAudio::PhysicalAudioDeviceSessionIce::getMasterVolume() * 99.0);
}

void VolumeControl::playBeep()
{
    OrvAudio::PhysicalAudioDeviceSessionIce::playBeep();
}

} // namespace Receiver
