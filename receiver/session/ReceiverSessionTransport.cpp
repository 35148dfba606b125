// The session's transport choice, the report that the connection is complete, the stores the
// sender's callbacks fill, and the display size and video-stream control.
#include "ReceiverSession.h"

#include "Properties/IPropertyAdapter.h"
#include "receiver/connection/ReceiverConnection.h"
#include "receiver/connection/SenderCapabilitiesParser.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"

#include <Ice/Ice.h>
#include <Ice/LocalException.h>
#include <IceUtil/Exception.h>

#include <future>
#include <memory>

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

namespace {

// The answer to one getDisplayProperties.
// The desktop size's lines read as when the size was asked for and waited for in one call.
const char* const kDesktopSizeRequest = "Receiver::ReceiverSession::getDisplayResolution";

class DisplaySizeAnswer : public IceUtil::Shared {
public:
    using Answer = std::function<void(bool answered, int width, int height)>;

    DisplaySizeAnswer(Sender::ISenderDisplayIntfPrx display, Answer answer)
        : m_display(std::move(display)), m_answer(std::move(answer))
    {
    }

    void completed(const Ice::AsyncResultPtr& result)
    {
        try {
            const Sender::IDisplayPropertiesPtr size = m_display->end_getDisplayProperties(result);
            if (!size) {
                throw IceUtil::NullHandleException(__FILE__, __LINE__);
            }
            give(m_answer, true, size->width, size->height);
        } catch (const IceUtil::Exception& e) {
            LOG_DEBUG_FOR(kDesktopSizeRequest, e);
            give(m_answer, false, 0, 0);
        } catch (...) {
            LOG_ERROR_FOR(kDesktopSizeRequest, "Unhandled exception");
            give(m_answer, false, 0, 0);
        }
    }

    // A caller's failure never reaches Ice's thread.
    static void give(const Answer& answer, bool answered, int width, int height)
    {
        try {
            answer(answered, width, height);
        } catch (const std::exception& e) {
            LOG_ERROR("the display size's caller failed on its answer: " << e.what());
        } catch (...) {
            LOG_ERROR("the display size's caller failed on its answer");
        }
    }

private:
    const Sender::ISenderDisplayIntfPrx m_display;
    const Answer m_answer;
};

} // namespace

void ReceiverSession::askDisplayResolution(std::function<void(bool answered, int width, int height)> answer)
{
    const ProxyContainerPtr proxies = getProxies();
    if (!proxies) {
        LOG_ERROR_FOR(kDesktopSizeRequest, "Error: Invalid pointer detected");
        DisplaySizeAnswer::give(answer, false, 0, 0);
        return;
    }
    try {
        // The program's own question (display matching, automation): it waits for a slow sender
        // as long as the connection's calls do.
        const Sender::ISenderDisplayIntfPrx display = proxies->displayIntf();
        if (!display) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        IceUtil::Handle<DisplaySizeAnswer> asked = new DisplaySizeAnswer(display, answer);
        display->begin_getDisplayProperties(Ice::newCallback(asked, &DisplaySizeAnswer::completed));
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG_FOR(kDesktopSizeRequest, e);
        DisplaySizeAnswer::give(answer, false, 0, 0);
    }
}

void ReceiverSession::getDisplayResolution(int* width, int* height)
{
    struct Size {
        bool answered = false;
        int width = 0;
        int height = 0;
    };
    auto promised = std::make_shared<std::promise<Size>>();
    std::future<Size> size = promised->get_future();
    askDisplayResolution([promised](bool answered, int w, int h) { promised->set_value(Size{answered, w, h}); });
    const Size told = size.get();
    if (!told.answered) {
        return;
    }
    if (width != nullptr) {
        *width = told.width;
    }
    if (height != nullptr) {
        *height = told.height;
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
