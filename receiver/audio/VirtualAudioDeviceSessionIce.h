#pragma once

#include "core/LegacyProtocol/Session/DeviceSessionIce.h"
#include "receiver/audio/AudioDeviceSessionIntf.h"

#include <IceUtil/Shared.h>

#include <array>
#include <atomic>
#include <memory>

// The receiver's end of the microphone channel, paired with the sender's playback device: the
// Mac's microphone, captured once for the process by the recorder subsystem, is sent to this
// sender as an audio stream while the session is enabled. Enabling registers the session's
// listener with the subsystem; disabling or destroying removes it.
//
// Only the user turns the microphone on (enable); the sender may turn it off, and on again only
// while the user's setting allows it. The sender's requested format (setRecorderFormat) takes
// effect at the next captured buffer.
//
// Every call to the sender is asynchronous and one-way, made under the session's lock while the
// session is connected, alive and (except pause and close) enabled; a failure is logged once and
// clears the health state, so later calls are skipped. At most kMaxUnsentBlocks blocks wait to be
// sent; while the sender does not take them, further blocks are dropped, so that a sender whose
// connection is full holds up neither the capture nor the other senders.
//
// Threads: the UI thread (enable, disable, the user's format), Ice dispatch threads (the sender's
// calls), the capture thread (the stream calls, through the listener), Ice client threads (a
// failure's report). enable and disable call the subsystem without the session's lock.
namespace OrvAudio {

class RecorderSubsystem;
class SessionAudioListener;

class VirtualAudioDeviceSessionIce : public OrvCore::DeviceSessionIce<VirtualAudioDeviceSessionIntf> {
public:
    static constexpr std::size_t kMaxUnsentBlocks = 5;

    // Unpaired and disabled, with its servant set; a null adapter is allowed. Its listener joins
    // the given subsystem, or the process's one.
    static IceUtil::Handle<VirtualAudioDeviceSessionIce> create(const Ice::CommunicatorPtr& communicator,
                                                                const Ice::ObjectAdapterPtr& adapter, RecordMode mode,
                                                                std::shared_ptr<RecorderSubsystem> subsystem = nullptr);
    static bool isSupported() { return true; }

    // The process's one recorder subsystem.
    static std::shared_ptr<RecorderSubsystem> m_recorderSubsystem;

    ~VirtualAudioDeviceSessionIce() override;

    void enable() override;
    void disable() override;
    void destroy() override;
    // The sender's switches: an enable is refused unless the user's enable came first.
    void enableFromSender();
    void disableFromSender();

    // The format the sender wants the microphone in; one that cannot be a stream is refused.
    void setRecorderFormat(short channels, short bits, int rate) override;
    void openStream(short channels, short bits, int rate) override;
    void startStream() override;
    void appendToStream(const std::vector<unsigned char>& block) override;
    void setStreamFormat(short channels, short bits, int rate) override;
    void pauseStream() override;
    void closeStream() override;
    void setStreamVolume(double volume) override;

    RecordMode recordMode() const { return m_recordMode; }
    // Blocks dropped because the sender did not take them.
    std::size_t droppedBlocks() const { return m_dropped; }

    // Reports one asynchronous call's failure (Ice client threads).
    void callFailed(const char* text, const Ice::Exception& ex);

protected:
    VirtualAudioDeviceSessionIce(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter,
                                 RecordMode mode, std::shared_ptr<RecorderSubsystem> subsystem);

private:
    struct Calls;

    template <typename Send> void call(const char* text, bool needsEnabled, Send send);
    void enableSession();
    void disableSession();
    // Whether another block may go out now; under m_mutex.
    bool roomForBlock();

    const RecordMode m_recordMode;
    const std::shared_ptr<RecorderSubsystem> m_subsystem;
    std::shared_ptr<SessionAudioListener> m_listener;
    std::unique_ptr<Calls> m_calls;
    std::atomic<bool> m_userEnabled{false};
    std::array<Ice::AsyncResultPtr, kMaxUnsentBlocks> m_unsent;
    std::atomic<std::size_t> m_dropped{0};
    bool m_stalled = false;
};
typedef IceUtil::Handle<VirtualAudioDeviceSessionIce> VirtualAudioDeviceSessionIcePtr;

} // namespace OrvAudio
