#pragma once

#include "core/LegacyProtocol/Session/SessionIntf.h"

#include <IceUtil/Handle.h>

#include <vector>

// The local faces of the playback and microphone channels: the stream calls of one audio stream
// (open, start, blocks, format, pause, close, volume) and the recorder format the other side is
// asked to capture in.
namespace OrvAudio {

// How a playback session plays what the sender sends: 0 the platform's player, 1 no player (the
// stream calls are then ignored); any other value the platform's player without a device check.
enum PlayMode : int { PlayModePlatform = 0, PlayModeNone = 1 };
// How a microphone session records; 0, the default microphone without a mixer, is the only mode.
enum RecordMode : int { RecordModeDefault = 0 };

class PhysicalAudioDeviceSessionIntf : public virtual OrvCore::DeviceSessionIntf {
public:
    virtual void setRecorderFormat(short channels, short bits, int rate) = 0;
    virtual void openStream(short channels, short bits, int rate) = 0;
    virtual void startStream() = 0;
    virtual void appendToStream(const std::vector<unsigned char>& block) = 0;
    virtual void setStreamFormat(short channels, short bits, int rate) = 0;
    virtual void pauseStream() = 0;
    virtual void closeStream() = 0;
    virtual void setStreamVolume(double volume) = 0;
};

class VirtualAudioDeviceSessionIntf : public virtual OrvCore::DeviceSessionIntf {
public:
    virtual void setRecorderFormat(short channels, short bits, int rate) = 0;
    virtual void openStream(short channels, short bits, int rate) = 0;
    virtual void startStream() = 0;
    virtual void appendToStream(const std::vector<unsigned char>& block) = 0;
    virtual void setStreamFormat(short channels, short bits, int rate) = 0;
    virtual void pauseStream() = 0;
    virtual void closeStream() = 0;
    virtual void setStreamVolume(double volume) = 0;
};

} // namespace OrvAudio
