#pragma once

#include "utilities/testing/WaitUntil.h"

#include "core/LegacyProtocol/Session/testing/AudioPeers.h"
#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"
#include "core/LegacyProtocol/Session/testing/SimulatorPki.h"
#include "platform/AudioQueue/testing/AlsaFileDevice.h"
#include "receiver/audio/PhysicalAudioDeviceSessionIce.h"
#include "receiver/audio/RecorderSubsystem.h"
#include "receiver/audio/VirtualAudioDeviceSessionIce.h"

#include <IceUtil/UUID.h>

#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The audio channels as tests and benchmarks run them: senders simulated over TLS on 127.0.0.1,
// a receiver communicator, and per sender a playback or microphone session paired with the
// simulator's audio or microphone peer. ALSA's default device is the file plugin
// (AlsaFileDevice), set up before anything opens it.
namespace OrvAudio {
namespace Testing {

class AudioRig {
public:
    struct Playback {
        PhysicalAudioDeviceSessionIcePtr session;
        SenderSimulator::AudioPeer* peer = nullptr;
    };
    struct Microphone {
        VirtualAudioDeviceSessionIcePtr session;
        SenderSimulator::MicPeer* peer = nullptr;
    };

    // The certificates of every rig in the process, made once.
    static const SenderSimulator::SimulatorPki& pki()
    {
        static SenderSimulator::SimulatorPki* made = new SenderSimulator::SimulatorPki();
        return *made;
    }

    // receiverProperties: Ice properties of the receiver's communicator besides the TLS ones.
    explicit AudioRig(const SenderSimulator::SimulatorPki& pki, const Ice::PropertyDict& receiverProperties = {})
        : m_pki(pki)
    {
        Platform::Testing::AlsaFileDevice::instance();
        Ice::InitializationData init;
        init.properties = LegacyProtocol::Testing::TestPki::tlsProperties(pki.ca, &pki.receiver);
        for (const auto& property : receiverProperties) {
            init.properties->setProperty(property.first, property.second);
        }
        m_communicator = Ice::initialize(init);
        m_adapter = m_communicator->createObjectAdapter("");
        m_adapter->activate();
        addSimulator();
    }

    // Every simulator of the rig dispatches one request of a connection at a time, so that a
    // stream's one-way calls are recorded in the order they were sent.
    static Ice::PropertyDict serialized(Ice::PropertyDict properties = {})
    {
        properties["Ice.ThreadPool.Server.Serialize"] = "1";
        return properties;
    }

    ~AudioRig()
    {
        for (Microphone& microphone : m_microphones) {
            microphone.peer->stall(false);
            microphone.session->destroy();
        }
        for (Playback& playback : m_playbacks) {
            playback.session->destroy();
        }
        m_microphones.clear();
        m_playbacks.clear();
        m_communicator->destroy();
        m_simulators.clear();
    }

    AudioRig(const AudioRig&) = delete;
    AudioRig& operator=(const AudioRig&) = delete;

    // Another sender, with Ice properties of its own.
    SenderSimulator::Simulator& addSimulator(const Ice::PropertyDict& properties = {})
    {
        m_simulators.push_back(
            std::make_unique<SenderSimulator::Simulator>(m_pki.ca, m_pki.sender, 0, 0, false, serialized(properties)));
        return *m_simulators.back();
    }

    // A paired playback session, enabled as the user's setting does unless told otherwise.
    Playback& addPlayback(bool enable = true, PlayMode mode = PlayModePlatform)
    {
        Playback playback;
        playback.session = PhysicalAudioDeviceSessionIce::create(m_communicator, m_adapter, mode);
        pair(*playback.session, simulator().addAudioPeer(&playback.peer), *playback.peer);
        if (enable) {
            playback.session->enable();
        }
        m_playbacks.push_back(playback);
        return m_playbacks.back();
    }

    // A paired microphone session on the subsystem given (the process's one when null), paired
    // with a sender of the simulator given (the first one when null); not enabled.
    Microphone& addMicrophone(const std::shared_ptr<RecorderSubsystem>& subsystem = nullptr,
                              SenderSimulator::Simulator* sender = nullptr)
    {
        Microphone microphone;
        microphone.session =
            VirtualAudioDeviceSessionIce::create(m_communicator, m_adapter, RecordModeDefault, subsystem);
        SenderSimulator::Simulator& at = sender != nullptr ? *sender : simulator();
        pair(*microphone.session, at.addMicPeer(&microphone.peer), *microphone.peer, &at);
        m_microphones.push_back(microphone);
        return m_microphones.back();
    }

    SenderSimulator::Simulator& simulator() { return *m_simulators.front(); }
    const Ice::CommunicatorPtr& communicator() const { return m_communicator; }

private:
    template <typename Session>
    void pair(Session& session, const Ice::ObjectPrx& local, SenderSimulator::Peer& peer,
              SenderSimulator::Simulator* sender = nullptr)
    {
        SenderSimulator::Simulator& at = sender != nullptr ? *sender : simulator();
        const auto proxy = OrvCore::SessionIceIntfPrx::uncheckedCast(
            m_communicator->stringToProxy(Ice::identityToString(local->ice_getIdentity()) + ":" + at.endpoint("ssl")));
        session.connect(proxy, m_adapter, "", IceUtil::generateUUID(), IceUtil::generateUUID());
        if (!peer.waitForCall("connectRemoteSession")) {
            throw std::runtime_error("the audio peer was not paired");
        }
    }

    const SenderSimulator::SimulatorPki& m_pki;
    Ice::CommunicatorPtr m_communicator;
    Ice::ObjectAdapterPtr m_adapter;
    std::vector<std::unique_ptr<SenderSimulator::Simulator>> m_simulators;
    std::deque<Playback> m_playbacks;
    std::deque<Microphone> m_microphones;
};

} // namespace Testing
} // namespace OrvAudio
