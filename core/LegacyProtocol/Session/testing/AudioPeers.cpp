#include "core/LegacyProtocol/Session/testing/AudioPeers.h"

#include <chrono>
#include <stdexcept>

namespace SenderSimulator {

std::vector<StreamFormat> AudioPeer::recorderFormats() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_formats;
}

OrvAudio::PhysicalAudioDeviceSessionIceIntfPrx AudioPeer::receiver() const
{
    const std::vector<Pairing> all = pairings();
    if (all.empty() || !all.back().back) {
        throw std::runtime_error("the audio peer is not paired");
    }
    return OrvAudio::PhysicalAudioDeviceSessionIceIntfPrx::uncheckedCast(all.back().back);
}

void AudioPeer::setRecorderFormat(Ice::Short channels, Ice::Short bits, Ice::Int rate, const Ice::Current& c)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_formats.push_back(StreamFormat{channels, bits, rate});
    }
    hit(c);
}

void AudioPeer::enable(const Ice::Current& c)
{
    switched(true, c);
}

void AudioPeer::disable(const Ice::Current& c)
{
    switched(false, c);
}

void AudioPeer::switched(bool on, const Ice::Current& c)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_switches.push_back(on);
    }
    m_changed.notify_all();
    hit(c);
}

std::vector<bool> AudioPeer::switches() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_switches;
}

bool AudioPeer::isOn() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_switches.empty() && m_switches.back();
}

bool AudioPeer::waitForOn(bool on, int limitMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(limitMs),
                              [&] { return (!m_switches.empty() && m_switches.back()) == on; });
}

MicPeer::~MicPeer()
{
    stall(false);
}

void MicPeer::note(const Ice::Current& c)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_streamCalls.push_back(c.operation);
    }
    m_changed.notify_all();
    hit(c);
}

std::vector<std::string> MicPeer::streamCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streamCalls;
}

std::vector<StreamFormat> MicPeer::formats() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_formats;
}

std::vector<double> MicPeer::volumes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_volumes;
}

std::vector<std::size_t> MicPeer::blockSizes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_blockSizes;
}

std::vector<unsigned char> MicPeer::audio() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_audio;
}

bool MicPeer::waitForBlocks(std::size_t count, int limitMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return m_blockSizes.size() >= count; });
}

void MicPeer::stall(bool on)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stalled = on;
    }
    m_changed.notify_all();
}

void MicPeer::clearRecord()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_streamCalls.clear();
    m_formats.clear();
    m_volumes.clear();
    m_blockSizes.clear();
    m_audio.clear();
}

void MicPeer::openStream(Ice::Short channels, Ice::Short bits, Ice::Int rate, const Ice::Current& c)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_formats.push_back(StreamFormat{channels, bits, rate});
    }
    note(c);
}

void MicPeer::startStream(const Ice::Current& c)
{
    note(c);
}

void MicPeer::appendToStream(const OrvAudio::AudioByteSeq& samples, const Ice::Current& c)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_stalled; });
        m_blockSizes.push_back(samples.size());
        m_audio.insert(m_audio.end(), samples.begin(), samples.end());
    }
    note(c);
}

void MicPeer::setStreamFormat(Ice::Short channels, Ice::Short bits, Ice::Int rate, const Ice::Current& c)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_formats.push_back(StreamFormat{channels, bits, rate});
    }
    note(c);
}

void MicPeer::pauseStream(const Ice::Current& c)
{
    note(c);
}

void MicPeer::closeStream(const Ice::Current& c)
{
    note(c);
}

void MicPeer::setStreamVolume(Ice::Double volume, const Ice::Current& c)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_volumes.push_back(volume);
    }
    note(c);
}

Ice::ObjectPrx Simulator::addAudioPeer(AudioPeer** made)
{
    AudioPeer* peer = new AudioPeer();
    if (made != nullptr) {
        *made = peer;
    }
    return addDevice(peer, peer);
}

Ice::ObjectPrx Simulator::addMicPeer(MicPeer** made)
{
    MicPeer* peer = new MicPeer();
    if (made != nullptr) {
        *made = peer;
    }
    return addDevice(peer, peer);
}

} // namespace SenderSimulator
