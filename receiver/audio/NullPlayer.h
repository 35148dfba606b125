/*
 * Accepts the calls of IPlayer without acting on them, so a caller needs no special case for
 * silence.
 */
#pragma once

#include "receiver/audio/IPlayer.h"

// The player of no device: it plays nothing.
namespace OrvAudio {

class NullPlayer : public IPlayer {
public:
    // False makes PhysicalAudioDeviceSessionIce::setMode drop such a player.
    bool setDevice(AudioDevice) override { return false; }
    void setStreamVolume(double) override {}
    void openStream(short, short, int) override {}
    void startStream() override {}
    void appendToStream(const std::vector<unsigned char>&) override {}
    void setStreamFormat(short, short, int) override {}
    void pauseStream() override {}
    void closeStream() override {}
};

} // namespace OrvAudio
