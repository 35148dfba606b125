/*
 * Stands in for a session that may not exist yet or may already be gone. Binding stores a guarded
 * pointer and relays two of the session's signals; each call then tests that pointer and either
 * forwards or gives a neutral answer. Calls with a callback still run it when unbound, so a caller
 * waiting on it is not left hanging.
 */
#include "receiver/session/DisplaySessionLink.h"

#include "receiver/session/IReceiverSession.h"
#include "receiver/session/ReceiverSession.h"

namespace Receiver {

// Unbinding here cuts both connections while the members are still whole; the QObject base would
// do so only after they are destroyed.
DisplaySessionLink::~DisplaySessionLink()
{
    bind(nullptr);
}

void DisplaySessionLink::bind(IReceiverSession* session)
{
    // The old connections go first: without this, binding the same session twice would emit each
    // signal twice. On the first bind the handles are empty and disconnecting them does nothing.
    QObject::disconnect(m_ok);
    QObject::disconnect(m_warning);
    // A QPointer, so it turns null by itself when the session object is destroyed, even if nobody
    // unbinds.
    m_session = session;
    if (!session)
        return;
    // Direct: the view's connection slots are made for the status thread, and a queued call would
    // outlive the session it names.
    m_ok = connect(
        session, &IReceiverSession::signalConnectionOk, this,
        [this](IReceiverSession&) { emit signalConnectionOk(*this); }, Qt::DirectConnection);
    // The session argument is ignored and the link passes itself on, so listeners deal with the
    // link and not with the session behind it.
    m_warning = connect(
        session, &IReceiverSession::signalConnectionWarning, this,
        [this](IReceiverSession&) { emit signalConnectionWarning(*this); }, Qt::DirectConnection);
}

int DisplaySessionLink::getId()
{
    // -1 stands for no session.
    return m_session ? m_session->getId() : -1;
}

bool DisplaySessionLink::isConnected() const
{
    return m_session && m_session->isConnected();
}

int DisplaySessionLink::getMaxNumberOfThreads() const
{
    // The decoder state sizes its pool while the model is made, before the session it will be
    // bound to exists; every session answers the same setting.
    return m_session ? m_session->getMaxNumberOfThreads() : ReceiverSession::decoderThreadPoolSetting();
}

void DisplaySessionLink::getDisplayResolution(int* width, int* height)
{
    if (m_session) {
        m_session->getDisplayResolution(width, height);
        return;
    }
    // Either output may be null here. An unbound link writes 0 by 0 and doesn't leave the caller's
    // values untouched.
    if (width)
        *width = 0;
    if (height)
        *height = 0;
}

void DisplaySessionLink::decrementNumImageRequests()
{
    if (m_session)
        m_session->decrementNumImageRequests();
}

Utilities::IConnectionStatisticsProviderPtr DisplaySessionLink::getConnectionStatisticsProvider()
{
    return m_session ? m_session->getConnectionStatisticsProvider() : nullptr;
}

KeybdMouseSession* DisplaySessionLink::getKeybdMouseSession()
{
    return m_session ? m_session->getKeybdMouseSession() : nullptr;
}

bool DisplaySessionLink::isMatchReceiverResolutionEnabled()
{
    return m_session && m_session->isMatchReceiverResolutionEnabled();
}

bool DisplaySessionLink::isMatchReceiverPhysicalDisplaysEnabled()
{
    return m_session && m_session->isMatchReceiverPhysicalDisplaysEnabled();
}

bool DisplaySessionLink::isCodecLossless()
{
    return m_session && m_session->isCodecLossless();
}

void DisplaySessionLink::pauseVideoStream()
{
    if (m_session)
        m_session->pauseVideoStream();
}

void DisplaySessionLink::resumeVideoStream()
{
    if (m_session)
        m_session->resumeVideoStream();
}

bool DisplaySessionLink::getScreenResolutionUpdated()
{
    return m_session && m_session->getScreenResolutionUpdated();
}

void DisplaySessionLink::setScreenResolutionUpdated(bool updated)
{
    if (m_session)
        m_session->setScreenResolutionUpdated(updated);
}

void DisplaySessionLink::sync()
{
    if (m_session)
        m_session->sync();
}

OrvDisplayInt::Displays DisplaySessionLink::getInternalDisplays(int x, int y, int width, int height)
{
    return m_session ? m_session->getInternalDisplays(x, y, width, height) : OrvDisplayInt::Displays();
}

void DisplaySessionLink::setDisplayResolution(const OrvDisplayInt::Displays& displays)
{
    // A layout given while unbound is dropped; a later bind does not send it.
    if (m_session)
        m_session->setDisplayResolution(displays);
}

void DisplaySessionLink::requestDisplayResolution(const OrvDisplayInt::Displays& displays,
                                                  std::function<void(std::exception_ptr refusal)> done)
{
    if (m_session) {
        m_session->requestDisplayResolution(displays, std::move(done));
        return;
    }
    // Runs on the calling thread before this returns. Null means no refusal, so an unbound request
    // looks the same to the caller as one the sender accepted.
    done(nullptr);
}

void DisplaySessionLink::askDisplayResolution(std::function<void(bool answered, int width, int height)> answer)
{
    if (m_session) {
        m_session->askDisplayResolution(std::move(answer));
        return;
    }
    // Also runs before returning; answered is false, so the two zeros are not a size.
    answer(false, 0, 0);
}

} // namespace Receiver
