#include "MediaStreamVideoControl.h"

#include "MediaStreamValues.h"

#include "Properties/IProperties.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"

#include <Ice/Ice.h>

namespace KinetraMediaStream {

namespace {

// The sends are never examined; a call that fails before it leaves (a destroyed communicator)
// must not reach the decode or dispatch thread that asked for it either.
template <typename Send> void sendAndForget(Send send)
{
    try {
        send();
    } catch (const Ice::Exception&) {
    }
}

} // namespace

MediaStreamVideoControl::MediaStreamVideoControl(IConnection* connection, MediaStream::IVideoSignalingPlanePrx plane)
    : m_connection(connection), m_plane(plane)
{
    if (!connection)
        throw Utilities::Exception("MediaStreamVideoControl::MediaStreamVideoControl - Invalid connection supplied");
    if (!plane)
        throw Utilities::Exception(
            "MediaStreamVideoControl::MediaStreamVideoControl - Invalid video signaling proxy supplied");
    const auto properties = m_connection->properties();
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
    sendInitialRate(maximum);
}

MediaStreamVideoControl::~MediaStreamVideoControl() = default;

void MediaStreamVideoControl::sendInitialRate(float rate)
{
    try {
        m_plane->ice_twoway()->setCaptureRate(rate);
        m_dynamicAdjustment = true;
    } catch (...) {
        // A sender that refuses its first capture rate does not take rate control: later requests
        // would be refused the same way at every frame, so the decision holds for this object.
    }
}

void MediaStreamVideoControl::updateRate(float rate, std::weak_ptr<IFeedbackController> owner)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_dynamicAdjustment)
        return;
    if (m_limiter->requestValueChange(rate, std::move(owner)))
        sendAndForget([this] { m_plane->begin_setCaptureRate(m_limiter->currentValue()); });
}

void MediaStreamVideoControl::requestFullScreen()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    sendAndForget([this] { m_plane->begin_forceIntraFrame(); });
}

void MediaStreamVideoControl::setQuality(unsigned int quality)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The Slice parameter is an int; the value is passed on unchanged.
    sendAndForget([this, quality] { m_plane->begin_setQuality(static_cast<Ice::Int>(quality)); });
}

bool MediaStreamVideoControl::dynamicAdjustmentActive() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_dynamicAdjustment;
}

} // namespace KinetraMediaStream
