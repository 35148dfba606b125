#include "receiver/audio/AudioFactory.h"

#include "receiver/audio/MacPlayer.h"
#include "receiver/audio/MacRecorder.h"
#include "receiver/audio/NullMixer.h"
#include "receiver/audio/NullPlayer.h"

namespace OrvAudio {

std::shared_ptr<IPlayer> createPlayer(AudioDevice device)
{
    if (device == AudioDeviceNull) {
        return std::make_shared<NullPlayer>();
    }
    return std::make_shared<MacPlayer>();
}

std::shared_ptr<IRecorder> createRecorder()
{
    return std::make_shared<MacRecorder>();
}

std::shared_ptr<IMixer> createMixer()
{
    return std::make_shared<NullMixer>();
}

} // namespace OrvAudio
