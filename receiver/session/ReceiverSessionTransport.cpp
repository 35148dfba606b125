// The session's transport choice, the report that the connection is complete, the stores the
// sender's callbacks fill, and the display size and video-stream control.
#include "ReceiverSession.h"

#include "Properties/IPropertyAdapter.h"
#include "receiver/connection/PersonsActionBound.h"
#include "receiver/connection/ReceiverConnection.h"
#include "receiver/connection/SenderCapabilitiesParser.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"

#include <Ice/LocalException.h>
#include <IceUtil/Exception.h>

namespace Receiver {

namespace {

std::string setting(const char* name)
{
    return Utilities::PropertyAdapterFactory::createPropertyAdapter()->getInternalProperty(name);
}

} // namespace

bool ReceiverSession::isSwiftlanePossibleAndSelected(const std::shared_ptr<ISenderProxy>& sender)
{
    std::string capabilities;
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        capabilities = m_transportCapabilities;
    }
    if (capabilities.empty()) {
        if (!sender) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        try {
            capabilities = sender->getTransportCapabilities();
        } catch (const Ice::OperationNotExistException&) {
            LOG_DEBUG("sender does not support VessaUDP. Connection will be using TCP.");
            return false;
        }
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        m_transportCapabilities = capabilities;
    }
    const bool offered = SenderCapabilitiesParser(capabilities).isVessaUdpAvailable();
    bool enabled = false;
    Cxx::Internal::fromString<bool>()(enabled, setting("Network.TavixSwiftlane.Enabled"));
    if (enabled && offered) {
        LOG_DEBUG("Connection will attempt to use Vessa UDP");
        return true;
    }
    LOG_DEBUG("Connection will be using TCP");
    return false;
}

void ReceiverSession::markVessaUdpActive()
{
    m_vessaUdpActive.store(true);
}

bool ReceiverSession::isVessaUdpActive()
{
    return m_vessaUdpActive.load();
}

void ReceiverSession::reportConnectionComplete()
{
    try {
        const ProxyContainerPtr proxies = getProxies();
        const Sender::ISenderIntfPrx sender = proxies ? proxies->senderIntf() : Sender::ISenderIntfPrx();
        if (!sender) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        sender->connectionComplete();
    } catch (const Ice::OperationNotExistException&) {
        LOG_INFO("Sender does not support connectionComplete invocation.");
    } catch (const IceUtil::Exception&) {
        LOG_ERROR("The connectionComplete call to the sender did not work.");
    }
}

int ReceiverSession::getMaxNumberOfThreads() const
{
    return decoderThreadPoolSetting();
}

int ReceiverSession::decoderThreadPoolSetting()
{
    int threads = 0;
    try {
        Cxx::Internal::fromString<int>()(threads, setting("Decoder.ThreadPoolSize"));
    } catch (const std::exception& e) {
        LOG_WARN("Decoder.ThreadPoolSize not readable: " << e.what());
    }
    return threads;
}

void ReceiverSession::setReconnectCookie(const std::string& cookie)
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    m_reconnectCookie = cookie;
}

std::string ReceiverSession::getReconnectCookie()
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_reconnectCookie;
}

bool ReceiverSession::isReconnectCookieSet()
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return !m_reconnectCookie.empty();
}

void ReceiverSession::setAuthenticatorId(QString id)
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    m_authenticatorId = std::move(id);
}

QString ReceiverSession::getAuthenticatorId() const
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_authenticatorId;
}

std::string ReceiverSession::connectionTypeToString(ConnectionType type)
{
    return Receiver::connectionTypeToString(type);
}

void ReceiverSession::getDisplayResolution(int* width, int* height)
{
    const ProxyContainerPtr proxies = getProxies();
    if (!proxies) {
        LOG_ERROR("Error: Invalid pointer detected");
        return;
    }
    try {
        const Sender::ISenderDisplayIntfPrx display = boundForPersonsAction(proxies->displayIntf());
        if (!display) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        const Sender::IDisplayPropertiesPtr answer = display->getDisplayProperties();
        if (!answer) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        if (width != nullptr) {
            *width = answer->width;
        }
        if (height != nullptr) {
            *height = answer->height;
        }
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG(e);
    } catch (...) {
        LOG_ERROR("Unhandled exception");
        throw;
    }
}

namespace {

void setStreamStatus(const std::shared_ptr<Utilities::IProperties>& properties, const char* value)
{
    try {
        properties->setPropertyValue("Video.Stream.Status", value, Utilities::IProperty::CODE);
    } catch (const std::exception& e) {
        LOG_ERROR("Video.Stream.Status not set to " << value << ": " << e.what());
    }
}

} // namespace

void ReceiverSession::pauseVideoStream()
{
    setStreamStatus(getConnectionProperties(), "Paused");
    if (!isMediaStreamConnection() || !isConnected()) {
        return;
    }
    if (!m_collaborators.mediaControl) {
        LOG_ERROR("media control not registered; streams of session " << m_sessionId << " not paused");
        return;
    }
    LOG_DEBUG("Pausing streams");
    m_collaborators.mediaControl->pauseAllStreams(m_sessionId);
}

void ReceiverSession::resumeVideoStream()
{
    setStreamStatus(getConnectionProperties(), "Active");
    if (!isMediaStreamConnection() || !isConnected()) {
        return;
    }
    if (!m_collaborators.mediaControl) {
        LOG_ERROR("media control not registered; streams of session " << m_sessionId << " not resumed");
        return;
    }
    LOG_DEBUG("Resuming streams");
    m_collaborators.mediaControl->resumeAllStreams(m_sessionId);
}

bool ReceiverSession::isMediaStreamConnection()
{
    return connectionType() == ConnectionType::MediaStream;
}

} // namespace Receiver
