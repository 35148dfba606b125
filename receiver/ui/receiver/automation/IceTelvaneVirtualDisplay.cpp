#include "IceTelvaneVirtualDisplay.h"

#include "UiThreadWork.h"

#include "AutomationGuard.h"
#include "receiver/session/IReceiverSession.h"
#include "utilities/Log/LogStream.h"

#include "ISenderDisplayIntf.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <future>
#include <memory>
#include <sstream>
#include <utility>

namespace OrvTelvane {

namespace {

// No desktop is this size: the mark of an output the session did not write.
constexpr int kNoSize = -1;

// The layout a controller's SetResolution(width, height) asks the sender for: the local screens
// that the rectangle at the view's position covers, when together they fill it to its edges (a
// layout matched display by display), measured from the rectangle's corner; otherwise one display
// of the size asked. A rectangle smaller than the screen it lies on covers no screen, and a sender
// asked for no display would get the one-pixel desktop of an empty layout.
OrvDisplayInt::Displays requestedLayout(OrvDisplayInt::Displays screens, int x, int y, int width, int height)
{
    long long left = LLONG_MAX;
    long long top = LLONG_MAX;
    long long right = LLONG_MIN;
    long long bottom = LLONG_MIN;
    for (const auto& screen : screens) {
        left = std::min<long long>(left, screen.x);
        top = std::min<long long>(top, screen.y);
        right = std::max<long long>(right, static_cast<long long>(screen.x) + screen.width);
        bottom = std::max<long long>(bottom, static_cast<long long>(screen.y) + screen.height);
    }
    const bool filled = !screens.empty() && left == x && top == y && right == static_cast<long long>(x) + width &&
                        bottom == static_cast<long long>(y) + height;
    if (filled) {
        for (auto& screen : screens) {
            screen.x -= x;
            screen.y -= y;
        }
        return screens;
    }
    OrvDisplayInt::DisplayProperties display;
    display.width = width;
    display.height = height;
    display.active = true;
    return {display};
}

} // namespace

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
    // The session logs a sender that fails or does not answer and leaves the outputs as they
    // were; a size it did not write is no answer, and never a desktop of what the stack held.
    int senderWidth = kNoSize;
    int senderHeight = kNoSize;
    try {
        m_session->getDisplayResolution(&senderWidth, &senderHeight);
    } catch (...) {
        throw IIceFailedException();
    }
    if (senderWidth < 0 || senderHeight < 0) {
        throw IIceFailedException();
    }
    width = senderWidth;
    height = senderHeight;
}

void IceTelvaneVirtualDisplay::SetResolution(int width, int height, const Ice::Current&)
{
    throwIfNotConnected();
    if (width <= 0 || height <= 0) {
        throw IIceFailedException();
    }
    Receiver::IReceiverSession* session = m_session.get();
    // The screens and the view are the UI thread's; the sender's answer is waited for here, on
    // this dispatch thread, as long as the connection's calls wait, never on the UI thread.
    auto answer = std::make_shared<std::promise<std::exception_ptr>>();
    std::future<std::exception_ptr> answered = answer->get_future();
    const bool ran = runOnUiThread([session, width, height, answer] {
        try {
            const int x = session->x();
            const int y = session->y();
            OrvDisplayInt::Displays screens;
            if (session->isMatchReceiverPhysicalDisplaysEnabled()) {
                screens = session->getInternalDisplays(x, y, width, height);
            }
            session->requestDisplayResolution(requestedLayout(std::move(screens), x, y, width, height),
                                              [answer](std::exception_ptr refusal) { answer->set_value(refusal); });
        } catch (...) {
            answer->set_value(std::current_exception());
        }
    });
    if (!ran) {
        throw IIceFailedException();
    }
    const std::exception_ptr failure = answered.get();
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
