#pragma once

#include "receiver/audio/AudioTypes.h"

#include <vector>

// Plays one stream of the sender's audio. The playback device session calls it under its own
// lock, one call at a time, on Ice dispatch threads; the player owns its device resources.
namespace OrvAudio {

class IPlayer {
public:
    virtual ~IPlayer() = default;

    // Whether the player plays on that device; it changes nothing.
    virtual bool setDevice(AudioDevice device) = 0;
    // A gain on the stream (1.0: unchanged).
    virtual void setStreamVolume(double volume) = 0;
    // Opens the device for a stream of this format (16-bit signed samples); an open stream is
    // closed first.
    virtual void openStream(short channels, short bitsPerChannel, int samplesPerSecond) = 0;
    // Discards what is queued and starts the conversion afresh.
    virtual void startStream() = 0;
    // One block of interleaved samples in the stream's format.
    virtual void appendToStream(const std::vector<unsigned char>& block) = 0;
    virtual void setStreamFormat(short channels, short bitsPerChannel, int samplesPerSecond) = 0;
    virtual void pauseStream() = 0;
    virtual void closeStream() = 0;
};

} // namespace OrvAudio
