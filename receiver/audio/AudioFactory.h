#pragma once

#include "receiver/audio/AudioTypes.h"

#include <memory>

// The one place that names every player, recorder and mixer of this platform.
namespace OrvAudio {

class IPlayer;
class IRecorder;
class IMixer;

// The null player for AudioDeviceNull, else the platform's player.
std::shared_ptr<IPlayer> createPlayer(AudioDevice device);
// The platform's recorder of the default microphone.
std::shared_ptr<IRecorder> createRecorder();
// This platform's mixer (NullMixer).
std::shared_ptr<IMixer> createMixer();

} // namespace OrvAudio
