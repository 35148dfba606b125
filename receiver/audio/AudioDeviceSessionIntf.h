#pragma once

#include "core/LegacyProtocol/Session/SessionIntf.h"

#include <IceUtil/Handle.h>

// The local faces of the playback and microphone channels; they add nothing to the device session.
namespace OrvAudio {

// How a playback session plays what the sender sends; 0 is the platform's player.
enum PlayMode : int { PlayModePlatform = 0 };
// How a microphone session records; 0 is the mode the device factory uses.
enum RecordMode : int { RecordModeDefault = 0 };

class PhysicalAudioDeviceSessionIntf : public virtual OrvCore::DeviceSessionIntf {};
class VirtualAudioDeviceSessionIntf : public virtual OrvCore::DeviceSessionIntf {};

} // namespace OrvAudio
