// The session's display and experience requests: the local displays for display matching, the
// layout asked of the sender (after the display view has seen it), the experience mode and values.
// The requests themselves are DisplayRequests'; this gives them the session's connection state,
// display proxy and view.
#include "ReceiverSession.h"

#include "receiver/connection/DisplayRequests.h"
#include "receiver/connection/IDisplayRequestSession.h"
#include "utilities/Displays/IDisplaysInfo.h"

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

private:
    ReceiverSession& m_session;

public:
    DisplayRequests requests;
};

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
    m_experienceModeSupported.store(m_displayRequests->requests.isExperienceModeSupported());
}

bool ReceiverSession::isExperienceModeSupported()
{
    return m_experienceModeSupported.load();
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
