// The session's side of the legacy image exchange: the codec choice, the image-request pump and
// its bound, the quality settings pushed to the sender, the whole-update switch, and the
// observers that take media-stream cursor and video updates.
#include "ReceiverSession.h"

#include "receiver/connection/PersonsActionBound.h"
#include "receiver/connection/ReceiverConnection.h"
#include "receiver/display/IDecoderState.h"
#include "receiver/display/IRenderState.h"
#include "receiver/display/IResolutionState.h"
#include "receiver/session/ConnectReconnectThread.h"
#include "receiver/session/CursorStreamAdapter.h"
#include "receiver/session/ReceiverImpl.h"
#include "receiver/session/RequestImageUpdateThread.h"
#include "receiver/session/VideoStreamAdapter.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"
#include "utilities/UiThreadCallObserver.h"

#include <Ice/Ice.h>
#include <Ice/LocalException.h>
#include <IceUtil/Exception.h>

namespace Receiver {

namespace {

// At this many copies per update or more, one request at a time: a copy-heavy update (scrolling)
// is cheap to send, and prefetched updates would only queue behind it.
constexpr int kCopyRateForSingleRequest = 6;

// The prefetch answer's lines carry the name of the question they answer, as when it waited for
// the sender itself.
const char* const kPrefetchQuestion = "Receiver::ReceiverSession::setMaxImageUpdateRequests";

std::string codecText(LegacyProtocol::ImageCodec codec)
{
    return Cxx::getParser<LegacyProtocol::ImageCodec>().toString(codec);
}

} // namespace

void ReceiverSession::createImageParts()
{
    renewReceiverImpl();
    m_cursorStreamAdapter = std::make_shared<CursorStreamAdapter>(this);
    m_videoStreamAdapter = std::make_shared<VideoStreamAdapter>(this);
    const auto model = m_collaborators.displayModel;
    if (!model) {
        return;
    }
    // Direct connections: the decoder state's end of an update wakes the pump on the thread that
    // finished it. A model without one of the components has nothing to connect.
    try {
        connect(&model->getComponent<IDecoderState>(), &IDecoderState::signalImageUpdated, this,
                &ReceiverSession::slotUpdateComplete, Qt::DirectConnection);
    } catch (const Utilities::Exception& e) {
        LOG_DEBUG("no decoder state to follow: " << e.what());
    }
    try {
        connect(&model->getComponent<IResolutionState>(), &IResolutionState::signalResolutionModified, this,
                &ReceiverSession::slotResolutionModified, Qt::DirectConnection);
    } catch (const Utilities::Exception& e) {
        LOG_DEBUG("no resolution state to follow: " << e.what());
    }
}

void ReceiverSession::renewReceiverImpl(Utilities::ISteadyClockPtr clock)
{
    auto made = std::make_shared<ReceiverImpl>(*this, m_collaborators.displayModel, std::move(clock));
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    m_receiverImpl = std::move(made);
}

std::shared_ptr<ReceiverImpl> ReceiverSession::receiverImpl() const
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_receiverImpl;
}

std::shared_ptr<MediaStream::IVideoStreamObserver> ReceiverSession::getVideoStreamObserver()
{
    return m_videoStreamAdapter;
}

std::shared_ptr<MediaStream::ICursorStreamObserver> ReceiverSession::getCursorStreamObserver()
{
    return m_cursorStreamAdapter;
}

void ReceiverSession::enableLegacy()
{
    m_connectionType.store(static_cast<int>(ConnectionType::Legacy));
}

void ReceiverSession::startImageUpdates()
{
    LOG_DEBUG("");
    if (connectionType() == ConnectionType::Legacy) {
        m_imageUpdatesStarted.store(true);
    }
}

void ReceiverSession::stopImageUpdates()
{
    LOG_DEBUG("");
    m_imageUpdatesStarted.store(false);
}

// --- codec and quality --------------------------------------------------------------------

void ReceiverSession::initCodec()
{
    const ProxyContainerPtr proxies = getProxies();
    const std::shared_ptr<ICodecProxy> codecs = proxies ? proxies->codecProxy() : nullptr;
    std::vector<LegacyProtocol::ImageCodec> offered;
    bool fromSender = false;
    try {
        if (!codecs) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        offered = codecs->getSupportedCodecs();
        fromSender = true;
        LOG_DEBUG("Sender codecs: " << Cxx::toString(offered));
    } catch (const Ice::OperationNotExistException&) {
        LOG_WARN("getSupportedCodecs interface does not exist");
        LOG_WARN("falling back to Tavix2 codec");
        offered = {LegacyProtocol::Tavix2};
    } catch (const IceUtil::Exception& e) {
        LOG_ERROR(e);
    }
    const LegacyProtocol::ImageCodec codec = receiverImpl()->chooseCodec(offered);
    if (fromSender) {
        LOG_DEBUG("using codec " << codecText(codec));
    }
    // A stopped connect road had its sender connection closed under it: the codec would wait for a
    // new connection to a sender that left the last one unanswered, while the tear-down waits for
    // this thread.
    const ConnectReconnectThreadPtr road = connectReconnectThread();
    if (road && road->isStopped() && road->getThreadControl() == IceUtil::ThreadControl()) {
        LOG_DEBUG("the connect was stopped; the codec is not set on the sender");
        return;
    }
    try {
        if (!codecs) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        codecs->setCodec(codec);
    } catch (const IceUtil::Exception& e) {
        LOG_ERROR("Unable to set codec on sender. " << e);
    }
}

void ReceiverSession::onCodecChanged()
{
    emit signalCodecChanged(*this);
}

bool ReceiverSession::isCodecLossless()
{
    const auto current = connection();
    return current && current->isConnectionLossless();
}

// A video extension that owns the connection's video says so in the connection's properties.
bool ReceiverSession::isVideoOverrideInstalled()
{
    const auto current = connection();
    if (!current) {
        return false;
    }
    bool installed = false;
    try {
        Cxx::Internal::fromString<bool>()(installed,
                                          current->properties()->getPropertyValue("Legacy.Video.OverrideInstalled"));
    } catch (const std::exception& e) {
        LOG_DEBUG("Legacy.Video.OverrideInstalled is not set: " << e.what());
    }
    return installed;
}

void ReceiverSession::slotSetCodecQuality(int quality)
{
    if (!isConnected() || isVideoOverrideInstalled()) {
        return;
    }
    try {
        if (connectionType() == ConnectionType::Legacy) {
            const ProxyContainerPtr proxies = getProxies();
            const OrvCodec::ICodecIntfPrx codec = proxies ? proxies->codecIntfOneway() : OrvCodec::ICodecIntfPrx();
            if (!codec) {
                throw IceUtil::NullHandleException(__FILE__, __LINE__);
            }
            codec->setQualityFactor(quality);
        } else if (m_collaborators.mediaControl) {
            m_collaborators.mediaControl->setQuality(getId(), quality);
        } else {
            LOG_ERROR("no media control to set quality " << quality << " on session " << getId());
        }
    } catch (const IceUtil::Exception& e) {
        LOG_ERROR("Unable to setQualityFactor " << e << "Quality: " << quality);
    } catch (const Utilities::Exception& e) {
        LOG_ERROR(e.what());
    }
}

namespace {

const char* const kQualityBoostRequest = "Receiver::ReceiverSession::slotSetQualityBoost";

// The answer to one quality-boost request, on the Ice thread that received it.
class QualityBoostAnswer : public IceUtil::Shared {
public:
    explicit QualityBoostAnswer(OrvCodec::ICodecIntfPrx codec) : m_codec(std::move(codec)) {}

    void completed(const Ice::AsyncResultPtr& result)
    {
        try {
            m_codec->end_setQualityBoost(result);
        } catch (const Ice::OperationNotExistException&) {
            LOG_DEBUG_FOR(kQualityBoostRequest, "setQualityBoost interface does not exist");
        } catch (const IceUtil::Exception& e) {
            LOG_ERROR_FOR(kQualityBoostRequest, "Unable to set auto adjust encoding " << e);
        }
    }

private:
    const OrvCodec::ICodecIntfPrx m_codec;
};

} // namespace

void ReceiverSession::slotSetQualityBoost(bool isBoostEnabled)
{
    if (isVideoOverrideInstalled()) {
        return;
    }
    try {
        const ProxyContainerPtr proxies = getProxies();
        const OrvCodec::ICodecIntfPrx codec =
            boundForPersonsAction(proxies ? proxies->codecIntf() : OrvCodec::ICodecIntfPrx());
        if (!codec) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        // Asked without waiting, on a person's action and at every connect: the answer only logs.
        const IceUtil::Handle<QualityBoostAnswer> answer = new QualityBoostAnswer(codec);
        const Utilities::UiThreadCallObserver::NotWaiting asked;
        codec->begin_setQualityBoost(isBoostEnabled, Ice::newCallback(answer, &QualityBoostAnswer::completed));
    } catch (const IceUtil::Exception& e) {
        LOG_ERROR("Unable to set auto adjust encoding " << e);
    }
}

// --- the request bound --------------------------------------------------------------------

void ReceiverSession::setMaxImageUpdateRequests(int count)
{
    if (count < 1) {
        QMutexLocker lock(&m_imageRequestLock);
        LOG_WARN("MaxImageUpdateRequests " << count << " is below the least value 1; the maximum stays "
                                           << m_maxImageRequests);
        return;
    }
    // The UI thread asks, after each connect and when a person changes the count. The question
    // waits for the sender as long as the connection's calls do, on no thread of ours, and its
    // answer is applied when it comes: a slow sender still gets its maximum, a stopped one holds
    // up neither the UI thread nor the count-down of completed updates on the Ice threads.
    const ProxyContainerPtr proxies = getProxies();
    m_prefetchQuestion->ask(proxies ? proxies->displayIntf() : Sender::ISenderDisplayIntfPrx(), count);
}

void ReceiverSession::applyPrefetchAnswer(int count, ImagePrefetchQuestion::Answer answer)
{
    QMutexLocker lock(&m_imageRequestLock);
    switch (answer) {
    case ImagePrefetchQuestion::Answer::Supported:
        m_allowedImageRequests = m_maxImageRequests = count;
        LOG_DEBUG_FOR(kPrefetchQuestion,
                      "Image prefetch is supported. Maximum image update requests: " << m_allowedImageRequests);
        break;
    case ImagePrefetchQuestion::Answer::Declined:
        break;
    case ImagePrefetchQuestion::Answer::Missing:
        LOG_DEBUG_FOR(kPrefetchQuestion, "Image prefetch is not supported");
        m_allowedImageRequests = m_maxImageRequests = 1;
        break;
    case ImagePrefetchQuestion::Answer::Failed:
        m_allowedImageRequests = 1;
        break;
    }
}

bool ReceiverSession::waitForPrefetchAnswers(std::chrono::milliseconds limit) const
{
    return m_prefetchQuestion->waitForAnswers(limit);
}

void ReceiverSession::enableImagePrefetch(bool enabled)
{
    QMutexLocker lock(&m_imageRequestLock);
    m_allowedImageRequests = enabled ? m_maxImageRequests : 1;
}

ReceiverSession::ImageRequestCounts ReceiverSession::imageRequestCounts()
{
    QMutexLocker lock(&m_imageRequestLock);
    return {m_outstandingImageRequests, m_allowedImageRequests, m_maxImageRequests};
}

void ReceiverSession::decrementNumImageRequests()
{
    QMutexLocker lock(&m_imageRequestLock);
    if (m_outstandingImageRequests > 0) {
        --m_outstandingImageRequests;
    }
}

// --- the pump -----------------------------------------------------------------------------

ReceiverSession::RequestImageUpdateThreadPtr ReceiverSession::requestImageUpdateThread() const
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_requestImageUpdateThread;
}

void ReceiverSession::createRequestImageUpdateThread()
{
    RequestImageUpdateThreadPtr thread = new RequestImageUpdateThread(*this);
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        m_requestImageUpdateThread = thread;
    }
    thread->start().detach();
}

void ReceiverSession::destroyRequestImageUpdateThread()
{
    RequestImageUpdateThreadPtr thread;
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        thread = m_requestImageUpdateThread;
    }
    if (!thread) {
        return;
    }
    thread->stop();
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    if (m_requestImageUpdateThread == thread) {
        m_requestImageUpdateThread = nullptr;
    }
}

void ReceiverSession::requestImageUpdate()
{
    const RequestImageUpdateThreadPtr thread = requestImageUpdateThread();
    if (isConnected() && thread) {
        thread->readyForImageUpdate();
    }
}

void ReceiverSession::sendImageRequests()
{
    try {
        const int copyRate = receiverImpl()->getCopyRate();
        const ProxyContainerPtr proxies = getProxies();
        const Sender::ISenderDisplayIntfPrx display =
            proxies ? proxies->displayIntfOneway() : Sender::ISenderDisplayIntfPrx();
        QMutexLocker lock(&m_imageRequestLock);
        m_allowedImageRequests = copyRate < kCopyRateForSingleRequest ? m_maxImageRequests : 1;
        while (m_outstandingImageRequests < m_allowedImageRequests) {
            if (!display) {
                throw IceUtil::NullHandleException(__FILE__, __LINE__);
            }
            const bool full = m_fullImageWanted.load();
            display->requestImageUpdate(full);
            ++m_outstandingImageRequests;
            if (full) {
                m_fullImageWanted.store(false);
            }
        }
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG(e);
    }
}

void ReceiverSession::slotUpdateComplete()
{
    if (m_imageUpdatesStarted.load() && connectionType() == ConnectionType::Legacy) {
        requestImageUpdate();
    }
}

void ReceiverSession::slotResolutionModified(int, int)
{
    m_fullImageWanted.store(true);
}

// --- whole-update rendering ---------------------------------------------------------------

void ReceiverSession::enableGlobalImageUpdate()
{
    if (!m_collaborators.displayModel) {
        return;
    }
    try {
        m_collaborators.displayModel->getComponent<IRenderState>().setGlobalImageUpdatesEnabled(true);
    } catch (const Utilities::Exception& e) {
        LOG_DEBUG(e.what());
    }
}

void ReceiverSession::disableGlobalImageUpdate()
{
    if (!m_collaborators.displayModel) {
        return;
    }
    try {
        m_collaborators.displayModel->getComponent<IRenderState>().setGlobalImageUpdatesEnabled(false);
    } catch (const Utilities::Exception& e) {
        LOG_DEBUG(e.what());
    }
}

// The legacy callbacks still arriving drop their images from here on, so nothing waits for an
// update that the tear-down is about to end.
void ReceiverSession::prepareReceiverImplForDisconnect()
{
    receiverImpl()->prepareForDisconnect();
}

} // namespace Receiver
