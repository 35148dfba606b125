#pragma once

#include "receiver/audio/AudioTypes.h"

// The system mixer behind the master volume. Status results: 0 success, anything else failure;
// a getter writes its out-parameter only on success. Any thread; the caller serialises.
namespace OrvAudio {

class IPlayer;

class IMixer {
public:
    virtual ~IMixer() = default;

    virtual int setOutputDevice(AudioDevice device) = 0;
    virtual int setInputDevice(AudioDevice device) = 0;
    virtual int getVolume(MixerLine line, double* volume) = 0;
    virtual int setVolume(MixerLine line, double volume) = 0;
    virtual int getMute(MixerLine line, unsigned long* mute) = 0;
    virtual int setMute(MixerLine line, unsigned long mute) = 0;
    virtual int setInput(MixerLine line) = 0;
    // The player whose output the mixer controls; the mixer does not own it.
    virtual void setPlayer(IPlayer*) {}
};

} // namespace OrvAudio
