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

void ReceiverSession::disconnect(EmbeddedDisconnectReason reason)
{
    std::lock_guard<QRecursiveMutex> lock(m_stateLock);
    if (isConnected()) {
        emit signalDisconnecting(*this);
    }
    if (tearDownConnection()) {
        emit signalDisconnected(*this);
        disconnectedSignal(reason);
    }
}

bool ReceiverSession::tearDownConnection()
{
    std::lock_guard<QRecursiveMutex> lock(m_stateLock);
    const bool wasConnected = m_connected.exchange(false);
    destroySyncPulseThread();
    stopImageUpdates();
    m_vessaUdpActive.store(false);
    std::shared_ptr<ReceiverConnection> previous;
    {
        std::lock_guard<std::mutex> fields(m_fieldMutex);
        m_transportCapabilities.clear();
        m_securityContext.reset();
        previous = std::move(m_connection);
        m_sequence = nullptr;
    }
    destroyDeviceFactory();
    destroyProxies();
    previous.reset();
    return wasConnected;
}

void ReceiverSession::reconnect(const std::string& cookie)
{
    tearDownConnection();
    reconnectAsync(cookie);
}

void ReceiverSession::reconnectAsync(const std::string& cookie)
{
    if (isConnecting()) {
        return;
    }
    m_reconnecting.store(true);
    createReconnectThread(cookie);
}

void ReceiverSession::removeConsumerFactory() {}

std::shared_ptr<MediaStream::IVideoStreamObserver> ReceiverSession::getVideoStreamObserver() { return nullptr; }
std::shared_ptr<MediaStream::ICursorStreamObserver> ReceiverSession::getCursorStreamObserver() { return nullptr; }

void ReceiverSession::clear() {}
void ReceiverSession::enableMediaStream() { m_connectionType.store(static_cast<int>(ConnectionType::MediaStream)); }
void ReceiverSession::enableLegacy() { m_connectionType.store(static_cast<int>(ConnectionType::Legacy)); }
void ReceiverSession::startImageUpdates() { m_imageUpdatesStarted.store(true); }
void ReceiverSession::stopImageUpdates() { m_imageUpdatesStarted.store(false); }
bool ReceiverSession::isConnectionAlive()
{
    const ProxyContainerPtr proxies = getProxies();
    const Sender::ISenderIntfPrx sender = proxies ? proxies->senderIntf() : Sender::ISenderIntfPrx();
    if (!sender) {
        return false;
    }
    try {
        sender->ice_ping();
        return true;
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG(e);
        return false;
    }
}

ConnectionStatus ReceiverSession::getConnectionStatus()
{
    return static_cast<ConnectionStatus>(m_syncPulse.status());
}

void ReceiverSession::setErrorTimeout(int milliseconds)
{
    m_errorTimeout.store(milliseconds);
    m_syncPulse.setErrorThreshold(milliseconds);
}

void ReceiverSession::setWarnTimeout(int milliseconds)
{
    m_warnTimeout.store(milliseconds);
    m_syncPulse.setWarningThreshold(milliseconds);
}

void ReceiverSession::sync()
{
    m_syncPulse.sync();
}

void ReceiverSession::enableGlobalImageUpdate() {}
void ReceiverSession::disableGlobalImageUpdate() {}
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

void ReceiverSession::decrementNumImageRequests()
{
    QMutexLocker lock(&m_imageRequestLock);
    if (m_outstandingImageRequests > 0) {
        --m_outstandingImageRequests;
    }
}

void ReceiverSession::setMaxImageUpdateRequests(int count)
{
    QMutexLocker lock(&m_imageRequestLock);
    m_maxImageRequests = count < 1 ? 1 : count;
}

bool ReceiverSession::isCodecLossless()
{
    const auto current = connection();
    return current && current->isConnectionLossless();
}

bool ReceiverSession::isExperienceModeSupported() { return m_experienceModeSupported.load(); }

void ReceiverSession::enableLens()
{
    m_lensEnabled.store(true);
    emit signalLensModified(*this);
}

void ReceiverSession::disableLens()
{
    m_lensEnabled.store(false);
    emit signalLensModified(*this);
}

bool ReceiverSession::isLensEnabled() { return m_lensEnabled.load(); }

std::vector<LegacyProtocol::LensViewport> ReceiverSession::getLensViewport()
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_lensViewports;
}

void ReceiverSession::setLensViewport(const std::vector<LegacyProtocol::LensViewport>& viewports)
{
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        m_lensViewports = viewports;
    }
    emit signalLensModified(*this);
}

QRect ReceiverSession::getLensBoundingBox()
{
    QRect box;
    for (const auto& viewport : getLensViewport()) {
        box |= QRect(viewport.x, viewport.y, viewport.width, viewport.height);
    }
    return box;
}

void ReceiverSession::slotSetCodecQuality(int) {}
void ReceiverSession::slotSetQualityBoost(bool) {}
void ReceiverSession::slotUpdateComplete() {}
void ReceiverSession::slotResolutionModified(int, int) {}
void ReceiverSession::slotUsbDeviceConnected(const std::string&) {}
void ReceiverSession::slotUsbDeviceDisconnected(const std::string&) {}

} // namespace Receiver
