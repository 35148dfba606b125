#pragma once

#include "core/LegacyProtocol/Session/testing/SessionPeer.h"

#include <PhysicalAudioDeviceSessionIceIntf.h>
#include <VirtualAudioDeviceSessionIceIntf.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The sender's two audio devices as the simulator serves them.
//
// AudioPeer is the sender's capture device (paired with the receiver's playback session): it
// records the recording formats the receiver asks for and whether the receiver has switched the
// audio on (its enable and disable), and plays the sender's side of a stream towards the
// receiver's player (two-way calls over the pairing's connection).
//
// MicPeer is the sender's playback device (paired with the receiver's microphone session): it
// records every stream call and joins the blocks it receives; a test may stall its block
// dispatches, as a sender that stops reading.
namespace SenderSimulator {

struct StreamFormat {
    Ice::Short channels = 0;
    Ice::Short bits = 0;
    Ice::Int rate = 0;
    bool operator==(const StreamFormat& o) const { return channels == o.channels && bits == o.bits && rate == o.rate; }
};

class AudioPeer : public SessionPeer<OrvAudio::VirtualAudioDeviceSessionIceIntf> {
public:
    std::vector<StreamFormat> recorderFormats() const;
    // The receiver's player, two-way over the pairing's connection.
    OrvAudio::PhysicalAudioDeviceSessionIceIntfPrx receiver() const;

    // The receiver's switches in arrival order (true for enable); the audio is on when the last
    // one is true, off before any.
    std::vector<bool> switches() const;
    bool isOn() const;
    // Waits until the audio is on (or off); false when it is not within the limit.
    bool waitForOn(bool on, int limitMs = 20000) const;

    void setRecorderFormat(Ice::Short channels, Ice::Short bits, Ice::Int rate, const Ice::Current& c) override;
    void enable(const Ice::Current& c) override;
    void disable(const Ice::Current& c) override;

private:
    void switched(bool on, const Ice::Current& c);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<StreamFormat> m_formats;
    std::vector<bool> m_switches;
};

class MicPeer : public SessionPeer<OrvAudio::PhysicalAudioDeviceSessionIceIntf> {
public:
    // Stream operations in arrival order ("openStream", "appendToStream", ...).
    std::vector<std::string> streamCalls() const;
    // Formats of openStream and setStreamFormat, in arrival order.
    std::vector<StreamFormat> formats() const;
    std::vector<double> volumes() const;
    std::vector<std::size_t> blockSizes() const;
    // Every block's bytes, joined.
    std::vector<unsigned char> audio() const;
    bool waitForBlocks(std::size_t count, int limitMs = 20000) const;
    // On: each block's dispatch waits until the stall is lifted (or the peer goes).
    void stall(bool on);
    void clearRecord();

    ~MicPeer() override;

    void openStream(Ice::Short channels, Ice::Short bits, Ice::Int rate, const Ice::Current& c) override;
    void startStream(const Ice::Current& c) override;
    void appendToStream(const OrvAudio::AudioByteSeq& samples, const Ice::Current& c) override;
    void setStreamFormat(Ice::Short channels, Ice::Short bits, Ice::Int rate, const Ice::Current& c) override;
    void pauseStream(const Ice::Current& c) override;
    void closeStream(const Ice::Current& c) override;
    void setStreamVolume(Ice::Double volume, const Ice::Current& c) override;

private:
    void note(const Ice::Current& c);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_streamCalls;
    std::vector<StreamFormat> m_formats;
    std::vector<double> m_volumes;
    std::vector<std::size_t> m_blockSizes;
    std::vector<unsigned char> m_audio;
    bool m_stalled = false;
};

} // namespace SenderSimulator
