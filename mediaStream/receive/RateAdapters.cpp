#include "mediaStream/receive/RateAdapters.h"

#include "Properties/IPropertyAdapter.h"
#include "crestal/CrestalRegistry.h"
#include "mediaStream/receive/IReceiveGraph.h"
#include "mediaStream/receive/MediaControl.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"

namespace MediaStream {

namespace {

// A setting that is missing or not a number gives 0.
int intSetting(const char* name)
{
    int value = 0;
    try {
        if (!Cxx::Internal::fromString<int>()(
                value, Utilities::PropertyAdapterFactory::createPropertyAdapter()->getInternalProperty(name))) {
            value = 0;
        }
    } catch (const std::exception& e) {
        LOG_DEBUG("MediaControlRateAdapter - " << name << " unreadable: " << e.what());
        value = 0;
    }
    return value;
}

} // namespace

MediaControlRateAdapter::MediaControlRateAdapter(int sessionId)
    : m_sessionId(sessionId), m_minRate(intSetting("ImageCodec.AVC.MinFrameRate")),
      m_maxRate(intSetting("ImageCodec.AVC.MaxFrameRate"))
{
    updateRateTo(2);
}

void MediaControlRateAdapter::updateRateTo(int rate)
{
    auto* registry = Crestal::CrestalRegistry::instance();
    if (!registry->contains(MediaControl::m_crestalName)) {
        return;
    }
    int result = rate;
    if (m_minRate >= result) {
        result = m_minRate;
    }
    if (result > m_maxRate) {
        result = m_maxRate;
    }
    if (result == m_currentRate) {
        return;
    }
    registry->get<MediaControl>(MediaControl::m_crestalName)->setCaptureRate(m_sessionId, static_cast<float>(result));
    registry->get<IVideoSource>(Crestal::CrestalRegistry::getIdName(m_sessionId, "MorvelVideoSource"))
        ->notifyCaptureRate(result);
    m_currentRate = result;
}

} // namespace MediaStream
