#include "MediaStreamVideoControl.h"

#include "MediaStreamValues.h"

#include "Properties/IProperties.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <Ice/Ice.h>

namespace KinetraMediaStream {

namespace {

// The completion of one asynchronous call to the sender. A failure is logged when it starts a
// run of failures; a capture rate's outcome also sets whether the sender holds our rate.
class SendCheck : public IceUtil::Shared {
public:
    SendCheck(const char* operation, std::shared_ptr<std::atomic<bool>> failing,
              std::shared_ptr<std::atomic<bool>> confirmed = nullptr)
        : m_operation(operation), m_failing(std::move(failing)), m_confirmed(std::move(confirmed))
    {
    }

    void done()
    {
        m_failing->store(false);
        if (m_confirmed)
            m_confirmed->store(true);
    }

    void failed(const Ice::Exception& error)
    {
        if (m_confirmed)
            m_confirmed->store(false);
        if (!m_failing->exchange(true))
            LOG_WARN("The sender did not take " << m_operation << ": " << error.what());
    }

private:
    const char* m_operation;
    std::shared_ptr<std::atomic<bool>> m_failing;
    std::shared_ptr<std::atomic<bool>> m_confirmed;
};

using SendCheckPtr = IceUtil::Handle<SendCheck>;

} // namespace

MediaStreamVideoControl::MediaStreamVideoControl(IConnection* connection, MediaStream::IVideoSignalingPlanePrx plane,
                                                 std::string issuer)
    : m_connection(connection), m_plane(plane), m_issuer(std::move(issuer))
{
    if (!connection)
        throw Utilities::Exception("MediaStreamVideoControl::MediaStreamVideoControl - Invalid connection supplied");
    if (!plane)
        throw Utilities::Exception(
            "MediaStreamVideoControl::MediaStreamVideoControl - Invalid video signaling proxy supplied");
    const auto properties = connection->properties();
    if (!properties)
        return;
    const float minimum = floatSetting(*properties, "ImageCodec.AVC.MinFrameRate");
    const float maximum = floatSetting(*properties, "ImageCodec.AVC.MaxFrameRate");
    bool enabled = false;
    Cxx::Internal::fromString<bool>()(enabled,
                                      properties->getPropertyValue("ImageCodec.AVC.isDynamicAdjustmentEnabled"));
    if (!enabled)
        return;
    m_limiter = std::make_shared<ValueLimiter<float, IFeedbackController>>(maximum, minimum);
    m_dynamicAdjustment = true;
    sendInitialRate(maximum);
}

MediaStreamVideoControl::~MediaStreamVideoControl() = default;

void MediaStreamVideoControl::sendInitialRate(float rate)
{
    try {
        m_plane->ice_twoway()->setCaptureRate(rate);
        m_confirmed->store(true);
    } catch (const std::exception& error) {
        // Rate control stays on: the rate is sent again with the next request of a pipeline.
        LOG_WARN("The sender did not take the capture rate " << rate << ": " << error.what()
                                                             << "; it is sent again with the next rate request");
        m_failing->store(true);
        m_connection->reportIssue(IssuerRecommendation(0), m_issuer,
                                  std::string("The sender did not take the capture rate: ") + error.what());
    }
}

void MediaStreamVideoControl::updateRate(float rate, std::weak_ptr<IFeedbackController> owner)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_dynamicAdjustment)
        return;
    const bool changed = m_limiter->requestValueChange(rate, std::move(owner));
    if (changed || !m_confirmed->load())
        sendCaptureRate(m_limiter->currentValue());
}

void MediaStreamVideoControl::sendCaptureRate(float rate)
{
    const SendCheckPtr check = new SendCheck("the capture rate", m_failing, m_confirmed);
    try {
        m_plane->begin_setCaptureRate(rate, MediaStream::newCallback_IVideoSignalingPlane_setCaptureRate(
                                                check, &SendCheck::done, &SendCheck::failed));
    } catch (const Ice::Exception& error) {
        check->failed(error);
    }
}

void MediaStreamVideoControl::requestFullScreen()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const SendCheckPtr check = new SendCheck("the intra-frame request", m_failing);
    try {
        m_plane->begin_forceIntraFrame(
            MediaStream::newCallback_IVideoSignalingPlane_forceIntraFrame(check, &SendCheck::done, &SendCheck::failed));
    } catch (const Ice::Exception& error) {
        check->failed(error);
    }
}

void MediaStreamVideoControl::setQuality(unsigned int quality)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const SendCheckPtr check = new SendCheck("the image quality", m_failing);
    try {
        // The Slice parameter is an int; the value is passed on unchanged.
        m_plane->begin_setQuality(
            static_cast<Ice::Int>(quality),
            MediaStream::newCallback_IVideoSignalingPlane_setQuality(check, &SendCheck::done, &SendCheck::failed));
    } catch (const Ice::Exception& error) {
        check->failed(error);
    }
}

bool MediaStreamVideoControl::dynamicAdjustmentActive() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_dynamicAdjustment;
}

} // namespace KinetraMediaStream
