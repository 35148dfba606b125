/*
 * Filters playback calls and passes what is left to an IPlayer. openStream and setStreamFormat go
 * through acceptFormat, which records the format that appendToStream checks blocks against, so
 * blocks are dropped until a format has been accepted. Among the stream calls only appendToStream
 * looks at m_enabled; m_userEnabled decides whether the sender may switch playback on again.
 * m_player can be null, and the stream methods test for that. The mixer belongs to the process and
 * is not covered by a session's lock.
 */
#include "receiver/audio/PhysicalAudioDeviceSessionIce.h"

#include "receiver/audio/AudioFactory.h"
#include "receiver/audio/AudioTypes.h"
#include "receiver/audio/IMixer.h"
#include "receiver/audio/IPlayer.h"
#include "receiver/audio/PhysicalAudioDeviceSessionIceImpl.h"

#include "core/LegacyProtocol/Receiver/Services/ChannelWireChecks.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <VirtualAudioDeviceSessionIceIntf.h>

#include <exception>
#include <mutex>

namespace OrvAudio {

namespace {

// Whether the player can take the sender's format; a refusal is logged with its reason.
bool playable(const char* operation, short channels, short bits, int rate)
{
    try {
        // The check reports a refusal by throwing, which is turned into a plain false here.
        ChannelWireChecks::checkAudioFormat(operation, channels, bits, rate);
    } catch (const Utilities::Exception&) {
        // Logged by the check.
        return false;
    }
    if (bits == kStreamSampleBits) {
        return true;
    }
    LOG_WARN(operation << " bitsPerSample " << bits << " is refused: playback takes signed " << kStreamSampleBits
                       << "-bit samples only; the stream stays silent");
    return false;
}

// The process's mixer behind the master volume, made at its first use.
std::shared_ptr<IMixer> pAudioMixer;
std::once_flag pAudioMixerMade;

} // namespace

std::shared_ptr<IMixer> PhysicalAudioDeviceSessionIce::mixer()
{
    // If createMixer throws, the flag stays unset and the next call tries again. Store and load
    // are atomic because useMixer can swap the pointer while other threads read it.
    std::call_once(pAudioMixerMade, [] { std::atomic_store(&pAudioMixer, createMixer()); });
    return std::atomic_load(&pAudioMixer);
}

void PhysicalAudioDeviceSessionIce::useMixer(std::shared_ptr<IMixer> mixer)
{
    // Uses up the flag with an empty call, so a later mixer() does not replace the given mixer
    // with one from createMixer. If a creation is already running, call_once waits for it, and the
    // store below still comes last.
    std::call_once(pAudioMixerMade, [] {});
    std::atomic_store(&pAudioMixer, std::move(mixer));
}

void PhysicalAudioDeviceSessionIce::setMasterVolume(double volume)
{
    // Best effort: the mixer's status is ignored and a standard exception ends here, so the caller
    // is not told of a failure.
    try {
        if (const std::shared_ptr<IMixer> m = mixer()) {
            m->setVolume(MixerLineMaster, volume);
        }
    } catch (const std::exception&) {
    }
}

double PhysicalAudioDeviceSessionIce::getMasterVolume()
{
    // The answer when there is no mixer or getVolume fails without writing. NullMixer, for
    // example, returns 1 and leaves the variable alone, so the result is 1.0.
    double volume = 1.0;
    try {
        if (const std::shared_ptr<IMixer> m = mixer()) {
            m->getVolume(MixerLineMaster, &volume);
        }
    } catch (const std::exception&) {
        return 1.0;
    }
    return volume;
}

IceUtil::Handle<PhysicalAudioDeviceSessionIce>
PhysicalAudioDeviceSessionIce::create(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter,
                                      PlayMode mode)
{
    IceUtil::Handle<PhysicalAudioDeviceSessionIce> session =
        new PhysicalAudioDeviceSessionIce(communicator, adapter, mode);
    // The servant takes a counted handle on the session, so it is made only after the session is
    // held by a handle. A temporary handle taken inside the constructor could drop the count to
    // zero and delete the object.
    session->m_servant = new PhysicalAudioDeviceSessionIceImpl(session);
    return session;
}

PhysicalAudioDeviceSessionIce::PhysicalAudioDeviceSessionIce(const Ice::CommunicatorPtr& communicator,
                                                             const Ice::ObjectAdapterPtr& adapter, PlayMode mode)
    : OrvCore::DeviceSessionIce<PhysicalAudioDeviceSessionIntf>(communicator, adapter)
{
    m_sessionName = "PhysicalAudioDeviceSessionIce";
    m_enabled = false;
    setMode(mode);
}

PhysicalAudioDeviceSessionIce::~PhysicalAudioDeviceSessionIce()
{
    // The mutex is recursive, so disable can lock it again below. The player is released last
    // because disableFromSender still uses it.
    IceUtil::RecMutex::Lock lock(m_mutex);
    try {
        PhysicalAudioDeviceSessionIce::disable();
        disconnect();
    } catch (const Ice::Exception& ex) {
        LOG_DEBUG("PhysicalAudioDeviceSessionIce::dtor - " << ex);
    }
    m_player.reset();
}

void PhysicalAudioDeviceSessionIce::setMode(PlayMode mode)
{
    m_playMode = mode;
    try {
        m_player = createPlayer(mode == PlayModeNone ? AudioDeviceNull : AudioDeviceDefaultOutput);
    } catch (const std::exception& ex) {
        // m_player stays as it was, which is null during construction, and the return keeps the
        // setDevice calls below from using it.
        LOG_ERROR("OrvAudio::PhysicalAudioDeviceSessionIce::setMode - failed to create audio player: " << ex.what());
        return;
    }
    try {
        // Only a mixer that already exists is given the player; none is created here.
        if (pAudioMixer) {
            pAudioMixer->setPlayer(m_player.get());
        }
    } catch (const std::exception& ex) {
        LOG_ERROR("OrvAudio::PhysicalAudioDeviceSessionIce::setMode - failed to create audio player: " << ex.what());
        return;
    }
    if (mode == PlayModePlatform) {
        // A player that refuses its device is dropped, and the session goes on with a null player.
        if (!m_player->setDevice(AudioDeviceDefaultOutput)) {
            m_player.reset();
        }
    } else if (mode == PlayModeNone) {
        if (!m_player->setDevice(AudioDeviceNull)) {
            m_player.reset();
        }
    }
}

std::shared_ptr<IPlayer> PhysicalAudioDeviceSessionIce::player()
{
    // The caller gets its own reference, so the player outlives a reset of m_player for as long as
    // the caller holds it.
    IceUtil::RecMutex::Lock lock(m_mutex);
    return m_player;
}

void PhysicalAudioDeviceSessionIce::enable()
{
    // Records the user's wish apart from m_enabled, which the sender can also change. It is atomic
    // because enableFromSender reads it before taking the lock.
    m_userEnabled = true;
    IceUtil::RecMutex::Lock lock(m_mutex);
    OrvCore::SessionIce<PhysicalAudioDeviceSessionIntf>::enable();
}

void PhysicalAudioDeviceSessionIce::disable()
{
    // Cleared first, so a sender's enable that arrives afterwards is refused. disableFromSender
    // leaves this flag alone, which is why the sender can undo its own disable but not the user's.
    m_userEnabled = false;
    disableFromSender();
}

void PhysicalAudioDeviceSessionIce::enableFromSender()
{
    if (!m_userEnabled) {
        LOG_INFO("the sender asked to switch audio playback on; the user's setting keeps it off");
        return;
    }
    IceUtil::RecMutex::Lock lock(m_mutex);
    OrvCore::SessionIce<PhysicalAudioDeviceSessionIntf>::enable();
}

void PhysicalAudioDeviceSessionIce::disableFromSender()
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    // Read before the base call, which may clear m_enabled itself; a repeated disable then does
    // not touch the player again.
    const bool was = m_enabled;
    try {
        OrvCore::SessionIce<PhysicalAudioDeviceSessionIntf>::disable();
    } catch (const Ice::Exception&) {
        // Logged by the session; the player is quietened all the same.
    }
    // Unpaired, the framework leaves the flag alone: playback stops whatever the sender hears.
    m_enabled = false;
    if (was && m_player) {
        m_player->startStream();
    }
}

void PhysicalAudioDeviceSessionIce::setRecorderFormat(short channels, short bits, int rate)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    if (!m_connected || !m_alive) {
        return;
    }
    try {
        // A null proxy is thrown so that it ends like a failed call: logged, with m_alive cleared.
        // Later calls then return at the test above while m_alive stays false.
        if (!m_onewayRemotePrx) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        // uncheckedCast contacts nobody, which suits a one-way proxy that can carry no reply.
        VirtualAudioDeviceSessionIceIntfPrx::uncheckedCast(m_onewayRemotePrx)->setRecorderFormat(channels, bits, rate);
    } catch (const Ice::Exception& ex) {
        LOG_DEBUG("PhysicalAudioDeviceSessionIce::setRecorderFormat - " << ex);
        m_alive = false;
    }
}

bool PhysicalAudioDeviceSessionIce::acceptFormat(const char* operation, short channels, short bits, int rate)
{
    // Callers hold m_mutex, since the format fields and the player are changed together. Zero
    // channels mean that no format is accepted, and appendToStream drops blocks on that value.
    if (!playable(operation, channels, bits, rate)) {
        // Blocks of a format the player was not told of would be noise.
        m_streamChannels = 0;
        if (m_player) {
            m_player->closeStream();
        }
        return false;
    }
    // The rate is not kept because the block check needs only channels and bits.
    m_streamChannels = channels;
    m_streamBits = bits;
    return true;
}

void PhysicalAudioDeviceSessionIce::openStream(short channels, short bits, int rate)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    // acceptFormat stands first in the condition so that the format is recorded, or the old one
    // cleared, even without a player.
    if (acceptFormat("openStream", channels, bits, rate) && m_player) {
        m_player->openStream(channels, bits, rate);
    }
}

void PhysicalAudioDeviceSessionIce::startStream()
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    if (m_player) {
        m_player->startStream();
    }
}

void PhysicalAudioDeviceSessionIce::appendToStream(const std::vector<unsigned char>& block)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    if (!m_player || !m_enabled || m_streamChannels == 0) {
        return;
    }
    try {
        // Runs after the test for zero channels, so the check works with an accepted format.
        ChannelWireChecks::checkSampleBlock(block.size(), m_streamChannels, m_streamBits);
    } catch (const Utilities::Exception&) {
        return;
    }
    try {
        m_player->appendToStream(block);
    } catch (const std::exception& ex) {
        LOG_ERROR("OrvAudio::PhysicalAudioDeviceSessionIce::appendToStream - unexpected error ..." << ex.what());
        // Locks m_mutex a second time on this thread, which works only because it is recursive.
        closeStream();
    }
}

void PhysicalAudioDeviceSessionIce::setStreamFormat(short channels, short bits, int rate)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    // Passes the same gate as openStream, so a refused change also closes the stream that was
    // playing.
    if (acceptFormat("setStreamFormat", channels, bits, rate) && m_player) {
        m_player->setStreamFormat(channels, bits, rate);
    }
}

void PhysicalAudioDeviceSessionIce::pauseStream()
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    if (m_player) {
        m_player->pauseStream();
    }
}

void PhysicalAudioDeviceSessionIce::closeStream()
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    if (m_player) {
        m_player->closeStream();
    }
}

void PhysicalAudioDeviceSessionIce::setStreamVolume(double volume)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    try {
        // A refused volume returns before the player is reached, so its earlier volume stays in
        // force.
        ChannelWireChecks::checkStreamVolume(volume);
    } catch (const Utilities::Exception&) {
        return;
    }
    if (m_player) {
        m_player->setStreamVolume(volume);
    }
}

} // namespace OrvAudio
