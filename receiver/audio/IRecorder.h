#pragma once

#include "receiver/audio/AudioTypes.h"

#include <vector>

// Captures the microphone in fixed buffers. The capture thread starts, reads and stops it;
// prepareToStop may come from any thread. The buffer getAudioBuffer returns stays valid until
// its next call.
namespace OrvAudio {

class IRecorder {
public:
    virtual ~IRecorder() = default;

    virtual void setFormat(short channels, short bitsPerChannel, int samplesPerSecond) = 0;
    virtual bool setDevice(AudioDevice device) = 0;
    virtual void startRecording() = 0;
    // Blocks until a buffer is ready; empty once recording has stopped (or never started).
    virtual const std::vector<unsigned char>& getAudioBuffer() = 0;
    virtual void stopRecording() = 0;
    virtual bool isTavixRemoteAudioDevice() = 0;
    virtual short getChannels() = 0;
    virtual short getBitsPerChannel() = 0;
    virtual int getSamplesPerSec() = 0;
    // Wakes a getAudioBuffer that is waiting, so that a stopping capture thread can end.
    virtual void prepareToStop() = 0;
};

} // namespace OrvAudio
