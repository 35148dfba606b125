/*
 * Carries one session's stream calls to the remote sender and switches its capture on and off.
 * Captured audio comes from the subsystem through the listener, which calls the stream methods
 * here; each of them goes through call, which checks the session's state under m_mutex and starts
 * an asynchronous Ice call. Failures return through a CallReport to callFailed, which clears
 * m_alive and so silences later calls. The user's choice in m_userEnabled is kept apart from
 * m_enabled, the current state, so that the sender can switch capture only within what the user
 * allows.
 */
#include "receiver/audio/VirtualAudioDeviceSessionIce.h"

#include "receiver/audio/RecorderSubsystem.h"
#include "receiver/audio/SessionAudioListener.h"
#include "receiver/audio/VirtualAudioDeviceSessionIceImpl.h"

#include "utilities/Log/LogStream.h"

#include <PhysicalAudioDeviceSessionIceIntf.h>

#include <mutex>

namespace OrvAudio {

// Used by every session that is created without a subsystem of its own.
std::shared_ptr<RecorderSubsystem> VirtualAudioDeviceSessionIce::m_recorderSubsystem =
    std::make_shared<RecorderSubsystem>();

namespace {

// Where an asynchronous call's failure is reported: the session while it exists. The session
// detaches itself when it goes, so a late report reaches nobody.
struct ReportTarget {
    // Held during the whole report, so the destructor cannot finish while callFailed is running on
    // the session.
    std::mutex mutex;
    VirtualAudioDeviceSessionIce* session = nullptr;
};

// Ice may hold this object longer than the session lives, so it owns the shared target and never
// the session itself.
class CallReport : public IceUtil::Shared {
public:
    CallReport(std::shared_ptr<ReportTarget> target, const char* text) : m_target(std::move(target)), m_text(text) {}

    void failed(const Ice::Exception& ex)
    {
        // Lock order is this mutex first, then the session's m_mutex inside callFailed. Code
        // holding m_mutex must not take this one.
        std::lock_guard<std::mutex> lock(m_target->mutex);
        if (m_target->session != nullptr) {
            m_target->session->callFailed(m_text, ex);
        }
    }

private:
    const std::shared_ptr<ReportTarget> m_target;
    // Only the pointer is kept, so the text must be a constant with static lifetime, like those
    // below.
    const char* const m_text;
};
typedef IceUtil::Handle<CallReport> CallReportPtr;

// These prefixes serve both failure paths: exceptions caught in call and failures reported later
// by Ice.
constexpr const char* kOpen = "VirtualAudioDeviceSessionIce::openStream - ";
constexpr const char* kStart = "VirtualAudioDeviceSessionIce::startStream - ";
constexpr const char* kAppend = "VirtualAudioDeviceSessionIce::appendToStream - ";
constexpr const char* kFormat = "VirtualAudioDeviceSessionIce::setStreamFormat - ";
constexpr const char* kPause = "VirtualAudioDeviceSessionIce::pauseStream - ";
constexpr const char* kClose = "VirtualAudioDeviceSessionIce::closeStream - ";
constexpr const char* kVolume = "VirtualAudioDeviceSessionIce::setStreamVolume - ";

// The report objects of one session's calls, made once and shared by every call of a kind.
struct Reports {
    // Only failure callbacks are registered; a call that succeeds reports nothing.
    explicit Reports(const std::shared_ptr<ReportTarget>& target)
        : open(newCallback_PhysicalAudioDeviceSessionIceIntf_openStream(CallReportPtr(new CallReport(target, kOpen)),
                                                                        &CallReport::failed)),
          start(newCallback_PhysicalAudioDeviceSessionIceIntf_startStream(CallReportPtr(new CallReport(target, kStart)),
                                                                          &CallReport::failed)),
          append(newCallback_PhysicalAudioDeviceSessionIceIntf_appendToStream(
              CallReportPtr(new CallReport(target, kAppend)), &CallReport::failed)),
          format(newCallback_PhysicalAudioDeviceSessionIceIntf_setStreamFormat(
              CallReportPtr(new CallReport(target, kFormat)), &CallReport::failed)),
          pause(newCallback_PhysicalAudioDeviceSessionIceIntf_pauseStream(CallReportPtr(new CallReport(target, kPause)),
                                                                          &CallReport::failed)),
          close(newCallback_PhysicalAudioDeviceSessionIceIntf_closeStream(CallReportPtr(new CallReport(target, kClose)),
                                                                          &CallReport::failed)),
          volume(newCallback_PhysicalAudioDeviceSessionIceIntf_setStreamVolume(
              CallReportPtr(new CallReport(target, kVolume)), &CallReport::failed))
    {
    }

    Callback_PhysicalAudioDeviceSessionIceIntf_openStreamPtr open;
    Callback_PhysicalAudioDeviceSessionIceIntf_startStreamPtr start;
    Callback_PhysicalAudioDeviceSessionIceIntf_appendToStreamPtr append;
    Callback_PhysicalAudioDeviceSessionIceIntf_setStreamFormatPtr format;
    Callback_PhysicalAudioDeviceSessionIceIntf_pauseStreamPtr pause;
    Callback_PhysicalAudioDeviceSessionIceIntf_closeStreamPtr close;
    Callback_PhysicalAudioDeviceSessionIceIntf_setStreamVolumePtr volume;
};

} // namespace

// The session's report target and call reports; kept out of the header with the generated types.
struct VirtualAudioDeviceSessionIce::Calls {
    // Must stay declared before reports, whose initializer passes it to every callback.
    std::shared_ptr<ReportTarget> target = std::make_shared<ReportTarget>();
    Reports reports{target};
};

IceUtil::Handle<VirtualAudioDeviceSessionIce>
VirtualAudioDeviceSessionIce::create(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter,
                                     RecordMode mode, std::shared_ptr<RecorderSubsystem> subsystem)
{
    IceUtil::Handle<VirtualAudioDeviceSessionIce> session =
        new VirtualAudioDeviceSessionIce(communicator, adapter, mode, std::move(subsystem));
    // The servant is given a handle, so it is made only once the session is held by one. A handle
    // created and released inside the constructor would drop the reference count to zero and
    // delete the session.
    session->m_servant = new VirtualAudioDeviceSessionIceImpl(session);
    return session;
}

VirtualAudioDeviceSessionIce::VirtualAudioDeviceSessionIce(const Ice::CommunicatorPtr& communicator,
                                                           const Ice::ObjectAdapterPtr& adapter, RecordMode mode,
                                                           std::shared_ptr<RecorderSubsystem> subsystem)
    : OrvCore::DeviceSessionIce<VirtualAudioDeviceSessionIntf>(communicator, adapter), m_recordMode(mode),
      m_subsystem(subsystem ? std::move(subsystem) : m_recorderSubsystem),
      m_listener(std::make_shared<SessionAudioListener>(*this)), m_calls(std::make_unique<Calls>())
{
    m_calls->target->session = this;
    m_sessionName = "VirtualAudioDeviceSessionIce";
    m_enabled = false;
}

// The order matters: calls are switched off, the listener leaves the subsystem, and the report
// target is detached last. The lock is released before the removal, because a capture thread
// inside the listener may need it in call.
VirtualAudioDeviceSessionIce::~VirtualAudioDeviceSessionIce()
{
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        if (m_alive) {
            disconnect();
            // From here on call skips whatever the listener still asks for while it is being
            // removed.
            m_alive = false;
        }
    }
    // The listener holds a plain reference to this session, so the subsystem must let go of it
    // before the session's members are gone.
    m_subsystem->removeAudioListener(m_listener);
    m_listener->closeAudioStream();
    m_listener.reset();
    // Waits for a report in progress; reports that come later find no session.
    std::lock_guard<std::mutex> lock(m_calls->target->mutex);
    m_calls->target->session = nullptr;
}

void VirtualAudioDeviceSessionIce::destroy()
{
    disableSession();
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        // Lets go of the results only; a block already handed to Ice is not cancelled.
        m_unsent.fill(nullptr);
    }
    OrvCore::DeviceSessionIce<VirtualAudioDeviceSessionIntf>::destroy();
}

void VirtualAudioDeviceSessionIce::enable()
{
    m_userEnabled = true;
    enableSession();
}

void VirtualAudioDeviceSessionIce::disable()
{
    // Cleared first, so that a sender's request arriving during the switch-off is already refused.
    m_userEnabled = false;
    disableSession();
}

void VirtualAudioDeviceSessionIce::enableFromSender()
{
    if (!m_userEnabled) {
        LOG_INFO("the sender asked to switch the microphone on; the user's setting keeps it off");
        return;
    }
    enableSession();
}

// Leaves m_userEnabled as it is: after enable and disableFromSender, enableFromSender works again,
// but after disable it is refused.
void VirtualAudioDeviceSessionIce::disableFromSender()
{
    disableSession();
}

// Testing and setting m_enabled under one lock lets only one of two concurrent callers add the
// listener.
void VirtualAudioDeviceSessionIce::enableSession()
{
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        if (m_enabled) {
            LOG_ERROR("VirtualAudioDeviceSessionIce::enable - already enabled");
            return;
        }
        // Set before the listener is added, since its first stream calls may come at once and call
        // would skip them. It stays set if adding fails, so a disable has to come before the next
        // attempt.
        m_enabled = true;
    }
    if (!m_subsystem->addAudioListener(m_listener, m_recordMode)) {
        LOG_ERROR("the microphone is not being captured");
    }
}

// Does nothing when already disabled, so destroy can call it in either state.
void VirtualAudioDeviceSessionIce::disableSession()
{
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        if (!m_enabled) {
            return;
        }
        // Cleared before the removal: further blocks stop immediately, while pause and close still
        // pass because they do not need the session enabled.
        m_enabled = false;
    }
    // A failed removal is logged and not passed on, so destroy still reaches the base class.
    try {
        m_subsystem->removeAudioListener(m_listener);
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("VirtualAudioDeviceSessionIce::disable - " << ex);
    }
}

void VirtualAudioDeviceSessionIce::setRecorderFormat(short channels, short bits, int rate)
{
    try {
        m_listener->setRecorderFormat(channels, bits, rate);
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("VirtualAudioDeviceSessionIce::setRecorderFormat - " << ex);
    }
}

void VirtualAudioDeviceSessionIce::callFailed(const char* text, const Ice::Exception& ex)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    // Several calls can be pending when a connection breaks; the first failure is logged and the
    // rest end here.
    if (!m_alive) {
        return;
    }
    LOG_ERROR(text << ex);
    m_alive = false;
}

// The lock is held while send runs, so the calls of different threads are started one after
// another. An unmet condition is skipped silently, since the capture thread may ask many times a
// second.
template <typename Send> void VirtualAudioDeviceSessionIce::call(const char* text, bool needsEnabled, Send send)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    if (!m_connected || !m_alive || (needsEnabled && !m_enabled)) {
        return;
    }
    try {
        if (!m_onewayRemotePrx) {
            // Sends a missing proxy down the same path as a failed call: one log line, then
            // m_alive is cleared.
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        // The unchecked cast makes no remote request; a checked one would need a reply, which a
        // one-way proxy cannot give.
        send(PhysicalAudioDeviceSessionIceIntfPrx::uncheckedCast(m_onewayRemotePrx), m_calls->reports);
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR(text << ex);
        m_alive = false;
    }
}

// Goes through all slots, even after finding a free one, to release every finished result. With
// five pending results of which two have been sent, two slots become free; with none sent or
// completed, there is no room.
bool VirtualAudioDeviceSessionIce::roomForBlock()
{
    bool room = false;
    for (Ice::AsyncResultPtr& unsent : m_unsent) {
        // isCompleted covers calls that failed before they were sent, which would otherwise occupy
        // their slot for good.
        if (unsent && (unsent->isSent() || unsent->isCompleted())) {
            unsent = nullptr;
        }
        room = room || !unsent;
    }
    return room;
}

void VirtualAudioDeviceSessionIce::openStream(short channels, short bits, int rate)
{
    call(kOpen, true, [&](const PhysicalAudioDeviceSessionIceIntfPrx& sender, const Reports& r) {
        sender->begin_openStream(channels, bits, rate, r.open);
    });
}

void VirtualAudioDeviceSessionIce::startStream()
{
    call(kStart, true, [&](const PhysicalAudioDeviceSessionIceIntfPrx& sender, const Reports& r) {
        sender->begin_startStream(r.start);
    });
}

// When all slots are taken, the new block is dropped and the waiting ones are kept. The count
// covers only blocks that passed the state checks in call.
void VirtualAudioDeviceSessionIce::appendToStream(const std::vector<unsigned char>& block)
{
    call(kAppend, true, [&](const PhysicalAudioDeviceSessionIceIntfPrx& sender, const Reports& r) {
        if (!roomForBlock()) {
            ++m_dropped;
            if (!m_stalled) {
                LOG_WARN("VirtualAudioDeviceSessionIce::appendToStream - the sender takes no audio; blocks are "
                         "dropped until it does");
                m_stalled = true;
            }
            return;
        }
        // Ends the stall, so the next one is logged again; within a stall only the first drop is
        // logged.
        m_stalled = false;
        for (Ice::AsyncResultPtr& unsent : m_unsent) {
            if (!unsent) {
                // Ice marshals the block during this call, so the caller may reuse its buffer
                // afterwards. roomForBlock has made sure that a free slot exists.
                unsent = sender->begin_appendToStream(block, r.append);
                return;
            }
        }
    });
}

void VirtualAudioDeviceSessionIce::setStreamFormat(short channels, short bits, int rate)
{
    call(kFormat, true, [&](const PhysicalAudioDeviceSessionIceIntfPrx& sender, const Reports& r) {
        sender->begin_setStreamFormat(channels, bits, rate, r.format);
    });
}

void VirtualAudioDeviceSessionIce::pauseStream()
{
    // Allowed while disabled, because disableSession clears m_enabled before the listener is
    // removed.
    call(kPause, false, [&](const PhysicalAudioDeviceSessionIceIntfPrx& sender, const Reports& r) {
        sender->begin_pauseStream(r.pause);
    });
}

void VirtualAudioDeviceSessionIce::closeStream()
{
    call(kClose, false, [&](const PhysicalAudioDeviceSessionIceIntfPrx& sender, const Reports& r) {
        sender->begin_closeStream(r.close);
    });
}

// A volume set while the session is disabled is neither sent nor remembered here.
void VirtualAudioDeviceSessionIce::setStreamVolume(double volume)
{
    call(kVolume, true, [&](const PhysicalAudioDeviceSessionIceIntfPrx& sender, const Reports& r) {
        sender->begin_setStreamVolume(volume, r.volume);
    });
}

} // namespace OrvAudio
