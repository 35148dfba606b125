#pragma once

#include "receiver/audio/IMixer.h"

// This platform's mixer: there is no system mixer to drive, so every operation fails and the
// master volume stays at 1.0.
namespace OrvAudio {

class NullMixer : public IMixer {
public:
    int setOutputDevice(AudioDevice) override { return 1; }
    int setInputDevice(AudioDevice) override { return 1; }
    int getVolume(MixerLine, double*) override { return 1; }
    int setVolume(MixerLine, double) override { return 1; }
    int getMute(MixerLine, unsigned long*) override { return 1; }
    int setMute(MixerLine, unsigned long) override { return 1; }
    int setInput(MixerLine) override { return 1; }
};

} // namespace OrvAudio
