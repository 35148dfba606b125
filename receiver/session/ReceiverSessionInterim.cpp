// Operations of the session whose full forms belong to the media, channel, disconnect,
// monitoring, image-request, display-request and lens parts of the session, which are not built
// yet. Each does the least that keeps the connect road and the session's state sound: flags and
// stores are kept, nothing is sent that the full form would have to undo, and what is missing
// answers "none".
#include "ReceiverSession.h"

#include "receiver/connection/ReceiverConnection.h"
#include "receiver/security/ReceiverSecurityContext.h"
#include "receiver/session/DisplaysAdapter.h"
#include "receiver/session/SessionSyncPulseThread.h"
#include "utilities/Log/LogStream.h"

#include <IceUtil/Exception.h>

namespace Receiver {

void ReceiverSession::enableMediaStream() { m_connectionType.store(static_cast<int>(ConnectionType::MediaStream)); }

void ReceiverSession::enableMatchReceiverResolution() { m_matchReceiverResolution.store(true); }
void ReceiverSession::disableMatchReceiverResolution() { m_matchReceiverResolution.store(false); }
bool ReceiverSession::isMatchReceiverResolutionEnabled() { return m_matchReceiverResolution.load(); }
bool ReceiverSession::isMatchReceiverPhysicalDisplaysEnabled() { return true; }
void ReceiverSession::getInternalDisplays(int, int, int, int) {}

void ReceiverSession::setDisplayResolution(const std::vector<LegacyProtocol::DisplayProperties>& displays)
{
    const ProxyContainerPtr proxies = getProxies();
    const Sender::ISenderDisplayIntfPrx display = proxies ? proxies->displayIntf() : Sender::ISenderDisplayIntfPrx();
    if (!display) {
        LOG_ERROR("Error: Invalid pointer detected");
        return;
    }
    OrvDisplay::DisplaysAdapter<LegacyProtocol::DisplayProperties, OrvDisplay::DisplayProperties> adapter;
    adapter.copyData(displays);
    try {
        display->setDisplays(OrvDisplay::DisplayPropertiesSeq(adapter.data().begin(), adapter.data().end()));
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG(e);
    }
}

void ReceiverSession::setExperienceMode(QString) {}
void ReceiverSession::setMinimumImageQuality(int) {}
void ReceiverSession::setMinimumUpdateRate(int) {}
void ReceiverSession::setDesiredBandwidth(int) {}

bool ReceiverSession::isExperienceModeSupported() { return m_experienceModeSupported.load(); }

void ReceiverSession::slotUsbDeviceConnected(const std::string&) {}
void ReceiverSession::slotUsbDeviceDisconnected(const std::string&) {}

} // namespace Receiver
