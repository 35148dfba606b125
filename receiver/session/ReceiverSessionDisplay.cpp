// The session's display and experience requests: the local displays for display matching, the
// layout asked of the sender (after the display view has seen it), the experience mode and values.
// The requests themselves are DisplayRequests'; this gives them the session's connection state,
// display proxy and view.
#include "ReceiverSession.h"

#include "receiver/connection/DisplayRequests.h"
#include "receiver/connection/IDisplayRequestSession.h"
#include "receiver/session/ConnectReconnectThread.h"
#include "utilities/Displays/IDisplaysInfo.h"

#include <QCoreApplication>
#include <QPointer>

#include <condition_variable>
#include <mutex>

namespace Receiver {

class ReceiverSession::DisplayRequestParts : public IDisplayRequestSession {
public:
    explicit DisplayRequestParts(ReceiverSession& session)
        : m_session(session), requests(*this, [] { return OrvDisplayInt::createDisplaysInfo(); })
    {
    }

    bool isConnected() const override { return m_session.isConnected(); }
    Sender::ISenderDisplayIntfPrx displayIntf() const override
    {
        const ProxyContainerPtr proxies = m_session.getProxies();
        return proxies ? proxies->displayIntf() : Sender::ISenderDisplayIntfPrx();
    }
    bool isVideoOverrideInstalled() const override { return m_session.isVideoOverrideInstalled(); }
    void updateMinXY(const OrvDisplayInt::Displays& displays) override
    {
        if (m_session.m_collaborators.displayView)
            m_session.m_collaborators.displayView->updateMinXY(displays);
    }
    void experienceModeNotSupported() override { emit m_session.signalExperienceModeNotSupported(m_session); }
    Applier answerApplier() override
    {
        // Checked on the UI thread, where the session goes and disconnects: an answer that comes
        // after the session ended applies nothing.
        const QPointer<ReceiverSession> self(&m_session);
        return [self](std::function<void()> apply) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, apply] {
                    if (self != nullptr && self->isConnected()) {
                        apply();
                    }
                },
                Qt::QueuedConnection);
        };
    }

private:
    ReceiverSession& m_session;

public:
    DisplayRequests requests;
};

// The end of one display set-up, which the connect thread waits for.
struct ReceiverSession::DisplaySetup {
    std::mutex mutex;
    std::condition_variable condition;
    bool ended = false;
    // The view's continuation ran for a session still connected.
    bool completed = false;
};

namespace {

// How often the connect thread looks whether it was stopped while it waits for the view.
constexpr auto kDisplaySetupPoll = std::chrono::milliseconds(80);

} // namespace

void ReceiverSession::setUpDisplay(LegacyProtocol::DisplaySize size, std::function<void()> then)
{
    auto setup = std::make_shared<DisplaySetup>();
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        m_displaySetup = setup;
    }
    // Ends the connect thread's wait when the last copy of the view's continuation goes: after it
    // ran, or when the view dropped it with a set-up given up.
    const std::shared_ptr<void> end(nullptr, [setup](void*) {
        {
            std::lock_guard<std::mutex> lock(setup->mutex);
            setup->ended = true;
        }
        setup->condition.notify_all();
    });
    if (!m_collaborators.displayView) {
        setup->completed = true;
        then();
        return;
    }
    const QPointer<ReceiverSession> self(this);
    m_collaborators.displayView->setup(size.width, size.height, [self, setup, then, end] {
        if (self && self->isConnected()) {
            {
                std::lock_guard<std::mutex> lock(setup->mutex);
                setup->completed = true;
            }
            then();
        }
    });
}

bool ReceiverSession::waitForDisplaySetup()
{
    std::shared_ptr<DisplaySetup> setup;
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        setup.swap(m_displaySetup);
    }
    if (!setup) {
        return true;
    }
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(setup->mutex);
            if (setup->condition.wait_for(lock, kDisplaySetupPoll, [&] { return setup->ended; })) {
                // A set-up given up (its session ended meanwhile) ends the connect as a stop does.
                return setup->completed;
            }
        }
        const ConnectReconnectThreadPtr thread = connectReconnectThread();
        if (!thread || thread->isStopped() || m_destroying.load() || QCoreApplication::closingDown()) {
            return false;
        }
    }
}

std::shared_ptr<ReceiverSession::DisplayRequestParts> ReceiverSession::makeDisplayRequests()
{
    return std::make_shared<DisplayRequestParts>(*this);
}

void ReceiverSession::enableMatchReceiverResolution()
{
    m_matchReceiverResolution.store(true);
}
void ReceiverSession::disableMatchReceiverResolution()
{
    m_matchReceiverResolution.store(false);
}
bool ReceiverSession::isMatchReceiverResolutionEnabled()
{
    return m_matchReceiverResolution.load();
}
// Matching sends the physical displays one by one.
bool ReceiverSession::isMatchReceiverPhysicalDisplaysEnabled()
{
    return true;
}

OrvDisplayInt::Displays ReceiverSession::getInternalDisplays(int x, int y, int width, int height)
{
    return m_displayRequests->requests.getInternalDisplays(x, y, width, height);
}

void ReceiverSession::setDisplayResolution(const OrvDisplayInt::Displays& displays)
{
    m_displayRequests->requests.setDisplayResolution(displays);
}

void ReceiverSession::requestDisplayResolution(const OrvDisplayInt::Displays& displays,
                                               std::function<void(std::exception_ptr refusal)> done)
{
    m_displayRequests->requests.requestDisplayResolution(displays, std::move(done));
}

void ReceiverSession::setExperienceMode(QString mode)
{
    m_displayRequests->requests.setExperienceMode(mode);
}

bool ReceiverSession::isExperienceModeSupported()
{
    return m_displayRequests->requests.isExperienceModeSupported();
}

void ReceiverSession::setMinimumImageQuality(int quality)
{
    m_displayRequests->requests.setMinimumImageQuality(quality);
}
void ReceiverSession::setMinimumUpdateRate(int rate)
{
    m_displayRequests->requests.setMinimumUpdateRate(rate);
}
void ReceiverSession::setDesiredBandwidth(int bandwidth)
{
    m_displayRequests->requests.setDesiredBandwidth(bandwidth);
}

} // namespace Receiver
