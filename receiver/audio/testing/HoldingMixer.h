#pragma once

#include "receiver/audio/IMixer.h"

#include <atomic>

// A mixer for tests that keeps the master volume it is given, as a system mixer would; this
// platform's own mixer keeps none. Any thread.
namespace OrvAudio {
namespace Testing {

class HoldingMixer : public IMixer {
public:
    int setOutputDevice(AudioDevice) override { return 0; }
    int setInputDevice(AudioDevice) override { return 0; }
    int getVolume(MixerLine, double* volume) override
    {
        *volume = m_volume;
        return 0;
    }
    int setVolume(MixerLine, double volume) override
    {
        m_volume = volume;
        return 0;
    }
    int getMute(MixerLine, unsigned long*) override { return 0; }
    int setMute(MixerLine, unsigned long) override { return 0; }
    int setInput(MixerLine) override { return 0; }

    std::atomic<double> m_volume{1.0};
};

} // namespace Testing
} // namespace OrvAudio
