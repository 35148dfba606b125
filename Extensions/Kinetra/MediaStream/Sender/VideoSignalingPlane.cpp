#include "VideoSignalingPlane.h"

#include "SenderWireValues.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

VideoSignalingPlane::VideoSignalingPlane(MediaStreamManagerObserverPtr observer,
                                         MediaStreamSourceManagerPtr sourceManager)
    : m_observer(std::move(observer)), m_sourceManager(std::move(sourceManager))
{
    if (!m_observer)
        throw Utilities::Exception("VideoSignalingPlane::VideoSignalingPlane - Invalid source observer supplied");
    if (!m_sourceManager)
        throw Utilities::Exception("VideoSignalingPlane::VideoSignalingPlane - Invalid source manager supplied");
}

void VideoSignalingPlane::start(const Ice::Current&)
{
    m_observer->start();
}

void VideoSignalingPlane::stop(const Ice::Current&)
{
    m_observer->stop();
}

void VideoSignalingPlane::pause(const Ice::Current&)
{
    m_observer->stop();
}

void VideoSignalingPlane::resume(const Ice::Current&)
{
    m_observer->start();
}

void VideoSignalingPlane::setQuality(Ice::Int quality, const Ice::Current&)
{
    const std::uint8_t checked = SenderWireValues::quality(quality);
    if (checked != quality)
        LOG_WARN("VideoSignalingPlane::setQuality - quality " << quality << " held at " << int(checked));
    m_sourceManager->updateQuality(checked, m_observer);
}

void VideoSignalingPlane::requestRate(const char* operation, float rate)
{
    const std::optional<std::uint16_t> checked = SenderWireValues::rate(rate);
    if (!checked) {
        LOG_WARN("VideoSignalingPlane::" << operation << " - a rate that is not a number is ignored");
        return;
    }
    if (*checked != rate && !(rate > *checked && rate < *checked + 1.0f))
        LOG_WARN("VideoSignalingPlane::" << operation << " - rate " << rate << " held at " << *checked);
    m_sourceManager->updateRate(*checked, m_observer);
}

void VideoSignalingPlane::setFramerate(Ice::Float frameRate, const Ice::Current&)
{
    requestRate("setFramerate", frameRate);
}

void VideoSignalingPlane::setCaptureRate(Ice::Float captureRate, const Ice::Current&)
{
    requestRate("setCaptureRate", captureRate);
}

void VideoSignalingPlane::forceIntraFrame(const Ice::Current&)
{
    m_observer->forceIntraFrame();
}
