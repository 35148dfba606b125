#include "IceTelvaneVirtualDisplay.h"

#include "UiThreadWork.h"

#include "AutomationGuard.h"
#include "receiver/session/IReceiverSession.h"
#include "utilities/Log/LogStream.h"

#include "ISenderDisplayIntf.h"

#include <exception>
#include <sstream>

namespace OrvTelvane {

IceTelvaneVirtualDisplay::IceTelvaneVirtualDisplay(std::shared_ptr<Receiver::IReceiverSession>& session)
    : m_session(session)
{
}

void IceTelvaneVirtualDisplay::throwIfNotConnected() const
{
    if (!m_session || !m_session->isConnected()) {
        throw IIcePendingException();
    }
}

void IceTelvaneVirtualDisplay::Destroy(const Ice::Current& current)
{
    try {
        current.adapter->remove(current.id);
    } catch (const Ice::Exception& exception) {
        LOG_DEBUG("IceTelvaneVirtualDisplay::Destroy: " << AutomationGuard::describe(exception));
        throw IIceFailedException();
    } catch (...) {
        LOG_DEBUG("IceTelvaneVirtualDisplay::Destroy: Unspecified exception!");
        throw IIceFailedException();
    }
}

void IceTelvaneVirtualDisplay::GetResolution(int& width, int& height, const Ice::Current&)
{
    throwIfNotConnected();
    try {
        m_session->getDisplayResolution(&width, &height);
    } catch (...) {
        throw IIceFailedException();
    }
}

void IceTelvaneVirtualDisplay::SetResolution(int width, int height, const Ice::Current&)
{
    throwIfNotConnected();
    if (width <= 0 || height <= 0) {
        throw IIceFailedException();
    }
    Receiver::IReceiverSession* session = m_session.get();
    std::exception_ptr failure;
    const bool ran = runOnUiThread([session, width, height, &failure] {
        try {
            const int x = session->x();
            const int y = session->y();
            OrvDisplayInt::Displays displays;
            if (session->isMatchReceiverPhysicalDisplaysEnabled()) {
                displays = session->getInternalDisplays(x, y, width, height);
            }
            session->setDisplayResolution(displays);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (!ran) {
        throw IIceFailedException();
    }
    if (!failure) {
        return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const Sender::DisplayResolutionNotAuthorizedException&) {
        throw IIceNotAuthorizedException();
    } catch (...) {
        throw IIceFailedException();
    }
}

} // namespace OrvTelvane
