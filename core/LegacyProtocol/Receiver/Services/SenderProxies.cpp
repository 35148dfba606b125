#include "core/LegacyProtocol/Receiver/Services/SenderProxies.h"

#include "core/LegacyProtocol/Translations.h"

#include <IceUtil/Exception.h>

namespace {

template <typename Proxy> const Proxy& notNull(const Proxy& proxy)
{
    if (!proxy) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return proxy;
}

// The translation and the call share one guarded region, so both map alike.
template <typename Call> void mapDisplayExceptions(Call call)
{
    try {
        call();
    } catch (const Sender::DisplayResolutionNotSupportedException& error) {
        throw LegacyProtocol::DisplayResolutionNotSupportedException(error.what());
    } catch (const Sender::DisplayResolutionNotAuthorizedException& error) {
        throw LegacyProtocol::DisplayResolutionNotAuthorizedException(error.what());
    } catch (const Sender::DisplayException& error) {
        throw LegacyProtocol::DisplayException(error.what());
    }
}

} // namespace

SenderDisplayProxy::SenderDisplayProxy(const Sender::ISenderDisplayIntfPrx& proxy)
    : m_oneway(notNull(proxy)->ice_oneway()), m_twoway(proxy->ice_twoway())
{
}

void SenderDisplayProxy::requestImageUpdate(bool full)
{
    m_oneway->requestImageUpdate(full, Ice::noExplicitContext);
}

LegacyProtocol::DisplaySize SenderDisplayProxy::getDisplayProperties()
{
    return Translations::translate(m_twoway->getDisplayProperties(Ice::noExplicitContext));
}

void SenderDisplayProxy::setDisplayProperties(LegacyProtocol::DisplaySize size)
{
    mapDisplayExceptions(
        [&] { m_twoway->setDisplayProperties(Translations::translate(size), Ice::noExplicitContext); });
}

bool SenderDisplayProxy::isImagePrefetchEnabled()
{
    return m_twoway->isImagePrefetchEnabled(Ice::noExplicitContext);
}

void SenderDisplayProxy::setDisplays(std::vector<LegacyProtocol::DisplayProperties> displays)
{
    mapDisplayExceptions(
        [&] { m_twoway->setDisplays(Translations::translate(std::move(displays)), Ice::noExplicitContext); });
}

void SenderDisplayProxy::setExperienceMode(LegacyProtocol::ExperienceMode mode)
{
    m_oneway->setExperienceMode(Translations::translate(mode), Ice::noExplicitContext);
}

void SenderDisplayProxy::setMinimumImageQuality(int quality)
{
    m_oneway->setMinimumImageQuality(quality, Ice::noExplicitContext);
}

void SenderDisplayProxy::setMinimumUpdateRate(int rate)
{
    m_oneway->setMinimumUpdateRate(rate, Ice::noExplicitContext);
}

void SenderDisplayProxy::setDesiredBandwidth(int bandwidth)
{
    m_oneway->setDesiredBandwidth(bandwidth, Ice::noExplicitContext);
}

Ice::ConnectionPtr SenderDisplayProxy::connection()
{
    return m_twoway->ice_getConnection();
}

Ice::ObjectPrx SenderDisplayProxy::underlyingProxy()
{
    return m_oneway;
}

CodecProxy::CodecProxy(const OrvCodec::ICodecIntfPrx& proxy)
    : m_oneway(notNull(proxy)->ice_oneway()), m_twoway(proxy->ice_twoway())
{
}

void CodecProxy::setCodec(LegacyProtocol::ImageCodec codec)
{
    m_oneway->setCodec(Translations::translate(codec), Ice::noExplicitContext);
}

LegacyProtocol::ImageCodec CodecProxy::getCodec()
{
    return Translations::translate(m_twoway->getCodec(Ice::noExplicitContext));
}

void CodecProxy::setQualityFactor(unsigned int quality)
{
    m_oneway->setQualityFactor(static_cast<Ice::Int>(quality), Ice::noExplicitContext);
}

std::int32_t CodecProxy::getQualityFactor()
{
    return m_twoway->getQualityFactor(Ice::noExplicitContext);
}

std::vector<LegacyProtocol::ImageCodec> CodecProxy::getSupportedCodecs()
{
    return Translations::translate(m_twoway->getSupportedCodecs(Ice::noExplicitContext));
}

void CodecProxy::setQualityBoost(bool boost)
{
    m_oneway->setQualityBoost(boost, Ice::noExplicitContext);
}

Ice::ConnectionPtr CodecProxy::connection()
{
    return m_twoway->ice_getConnection();
}

Ice::ObjectPrx CodecProxy::underlyingProxy()
{
    return m_oneway;
}

LensProxy::LensProxy(const Sender::IIceSenderLensPrx& proxy) : m_twoway(notNull(proxy)->ice_twoway()) {}

bool LensProxy::isLensEnabled()
{
    return m_twoway->isLensEnabled(Ice::noExplicitContext);
}

std::vector<LegacyProtocol::LensViewport> LensProxy::getLensViewport()
{
    return Translations::translate(m_twoway->getLensViewport(Ice::noExplicitContext));
}

Ice::ConnectionPtr LensProxy::connection()
{
    return m_twoway->ice_getConnection();
}

Ice::ObjectPrx LensProxy::underlyingProxy()
{
    return m_twoway;
}

StreamControlProxy::StreamControlProxy(const MediaStream::IStreamControlPrx& proxy)
    : m_oneway(notNull(proxy)->ice_oneway()), m_twoway(proxy->ice_twoway())
{
}

void StreamControlProxy::enableGridPipeline()
{
    m_twoway->enableGridPipeline(Ice::noExplicitContext);
}

std::string StreamControlProxy::createVideoStream(int encodingPreference)
{
    try {
        return m_twoway->createVideoStream(encodingPreference, Ice::noExplicitContext);
    } catch (const MediaStream::MediaStreamException& error) {
        throw MediaStreamException(error.what());
    }
}

void StreamControlProxy::destroyVideoStream(std::string planeId)
{
    m_oneway->begin_destroyVideoStream(planeId, Ice::noExplicitContext);
}

std::string StreamControlProxy::getCapabilities()
{
    return m_twoway->getCapabilities(Ice::noExplicitContext);
}

std::string StreamControlProxy::createCursorStream()
{
    return m_twoway->createCursorStream(Ice::noExplicitContext);
}

void StreamControlProxy::destroyCursorStream(std::string planeId)
{
    m_oneway->begin_destroyCursorStream(planeId, Ice::noExplicitContext);
}

std::string StreamControlProxy::createNotificationStream()
{
    return m_twoway->createNotificationStream(Ice::noExplicitContext);
}

void StreamControlProxy::destroyNotificationStream(std::string planeId)
{
    m_oneway->begin_destroyNotificationStream(planeId, Ice::noExplicitContext);
}

std::string StreamControlProxy::getSenderStatus()
{
    return m_twoway->getSenderStatus(Ice::noExplicitContext);
}

Ice::ConnectionPtr StreamControlProxy::connection()
{
    return m_twoway->ice_getConnection();
}

Ice::Identity StreamControlProxy::identity()
{
    return m_twoway->ice_getIdentity();
}

std::string StreamControlProxy::toString()
{
    return m_twoway->ice_toString();
}

Ice::ObjectPrx StreamControlProxy::underlyingProxy()
{
    return m_oneway;
}

CursorMediaPlaneProxy::CursorMediaPlaneProxy(Ice::ObjectPrx proxy)
    : m_oneway(MediaStream::ICursorMediaPlanePrx::uncheckedCast(notNull(proxy))->ice_oneway())
{
}

void CursorMediaPlaneProxy::sendData(LegacyProtocol::ICursorShapeData shape)
{
    m_oneway->sendData(Translations::translate(std::move(shape)), Ice::noExplicitContext);
}

void CursorMediaPlaneProxy::sendPosition(short x, short y)
{
    m_oneway->sendPosition(x, y, Ice::noExplicitContext);
}
