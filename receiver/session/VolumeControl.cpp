#include "receiver/session/VolumeControl.h"

#include "receiver/audio/PhysicalAudioDeviceSessionIce.h"

#include <cmath>

namespace Receiver {

void VolumeControl::setVolume(int value)
{
    OrvAudio::PhysicalAudioDeviceSessionIce::setMasterVolume(value / 99.0);
}

int VolumeControl::getVolume()
{
    // Rounded, not truncated: 27 / 99 * 99 is a hair below 27 in binary, and truncation would
    // read a volume of 27 back as 26.
    return static_cast<int>(std::lround(OrvAudio::PhysicalAudioDeviceSessionIce::getMasterVolume() * 99.0));
}

void VolumeControl::playBeep()
{
    OrvAudio::PhysicalAudioDeviceSessionIce::playBeep();
}

} // namespace Receiver
