#pragma once

#include <vector>

// Where captured audio goes: one microphone stream towards one sender, or the recorder
// subsystem's fan-out to all of them. Called on the capture thread, or on the thread that adds or
// removes the listener; never two calls at once.
namespace OrvAudio {

class IAudioListener {
public:
    virtual ~IAudioListener() = default;

    // One captured buffer, valid for the call only.
    virtual void sendAudio(const std::vector<unsigned char>& buffer) = 0;
    virtual void pauseAudio() = 0;
    virtual void setVolume(double volume) = 0;
    // The format of the captured buffers that follow.
    virtual void setSendAudioFormat(short channels, short bitsPerChannel, int samplesPerSecond) = 0;
};

} // namespace OrvAudio
