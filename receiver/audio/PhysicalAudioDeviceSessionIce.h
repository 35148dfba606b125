#pragma once

#include "core/LegacyProtocol/Session/DeviceSessionIce.h"
#include "receiver/audio/AudioDeviceSessionIntf.h"

#include <atomic>
#include <memory>

// The receiver's end of the audio playback channel, paired with the sender's virtual audio
// device. The sender's stream calls arrive through the servant on Ice dispatch threads and reach
// the player under the session's lock, one at a time; the session also asks the sender to capture
// in the user's recording format (setRecorderFormat, one-way) and carries the process-wide master
// volume.
//
// The sender's formats, volumes and blocks are checked (ChannelWireChecks) before the player sees
// them: a refused format closes the stream, a refused volume or block is ignored, each with an
// ERROR line.
//
// A new session starts disabled. The user's enable switches playback on; the sender may switch
// it off, and on again only while the user's setting allows it. Blocks are played only while the
// session is enabled, and a disable discards what is queued. Ice errors of calls to the sender are
// logged and clear the health state.
//
// Threads: Ice dispatch threads, the UI thread (enable, disable, the recording format, volume),
// the thread that destroys it. Lock order: the session's mutex, then the player's.
namespace OrvAudio {

class IPlayer;
class IMixer;

class PhysicalAudioDeviceSessionIce : public OrvCore::DeviceSessionIce<PhysicalAudioDeviceSessionIntf> {
public:
    // Unpaired and disabled, with its servant set; a null adapter is allowed.
    static IceUtil::Handle<PhysicalAudioDeviceSessionIce> create(const Ice::CommunicatorPtr& communicator,
                                                                 const Ice::ObjectAdapterPtr& adapter, PlayMode mode);
    static bool isSupported() { return true; }
    // The master volume, 0.0 to 1.0; this platform's mixer has none, so it stays 1.0.
    static void setMasterVolume(double volume);
    static double getMasterVolume();
    // Replaces the process's mixer (tests give one that keeps its volume); any thread.
    static void useMixer(std::shared_ptr<IMixer> mixer);
    static void playBeep() {}

    ~PhysicalAudioDeviceSessionIce() override;

    void enable() override;
    void disable() override;
    // The sender's switches: an enable is refused unless the user's enable came first.
    void enableFromSender();
    void disableFromSender();

    void setRecorderFormat(short channels, short bits, int rate) override;
    void openStream(short channels, short bits, int rate) override;
    void startStream() override;
    void appendToStream(const std::vector<unsigned char>& block) override;
    void setStreamFormat(short channels, short bits, int rate) override;
    void pauseStream() override;
    void closeStream() override;
    void setStreamVolume(double volume) override;

    PlayMode playMode() const { return m_playMode; }
    // The player, null without one.
    std::shared_ptr<IPlayer> player();

protected:
    PhysicalAudioDeviceSessionIce(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter,
                                  PlayMode mode);

private:
    void setMode(PlayMode mode);
    // Checks a sender's stream format; a refused one closes the stream until the next good one.
    bool acceptFormat(const char* operation, short channels, short bits, int rate);
    static std::shared_ptr<IMixer> mixer();

    PlayMode m_playMode = PlayModePlatform;
    std::shared_ptr<IPlayer> m_player;
    std::atomic<bool> m_userEnabled{false};
    // The sender's last accepted stream format; no channels while none is.
    short m_streamChannels = 0;
    short m_streamBits = 16;
};
typedef IceUtil::Handle<PhysicalAudioDeviceSessionIce> PhysicalAudioDeviceSessionIcePtr;

} // namespace OrvAudio
