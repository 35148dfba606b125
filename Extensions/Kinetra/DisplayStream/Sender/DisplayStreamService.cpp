#include "DisplayStreamService.h"

#include "CodecRouter.h"
#include "DisplayRouter.h"
#include "DisplayStreamManagerObserver.h"
#include "LensRouter.h"

#include "Properties/IProperties.h"
#include "core/LegacyProtocol/Sender/Services/ISenderSystem.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Statistics/StatisticsAccessor.h"

#include <algorithm>

const std::string DisplayStreamService::s_statisticsBaseName =
    Utilities::StatisticsAccessor::makePath({"Services", "DisplayStreamService"});
const std::string DisplayStreamService::s_dataTrackerName = "Start";

DisplayStreamService::DisplayStreamService(IConnection* connection, DisplayStreamSourceManagerPtr sourceManager)
    : ExtensionObject(connection), m_sourceManager(std::move(sourceManager)), m_tracker(s_statisticsBaseName, nullptr)
{
    if (!m_sourceManager)
        throw Utilities::Exception("DisplayStreamService::DisplayStreamService - Invalid source manager supplied");
    m_tracker.addExecutionTracker(s_dataTrackerName,
                                  std::make_shared<Utilities::Math::SampleWindowMovingAverage>(
                                      Utilities::ExecutionDataTrackerHelper::s_defaultSampleSize),
                                  nullptr);
}

DisplayStreamService::~DisplayStreamService()
{
    try {
        stop();
    } catch (...) {
        // A destructor must not throw; stop logs nothing the host could act on here.
    }
}

void DisplayStreamService::initialize(std::shared_ptr<ISenderSystem> system)
{
    if (!system)
        throw Utilities::Exception("DisplayStreamService::initialize - Invalid legacy system supplied");
    m_senderSystem = std::move(system);
}

bool DisplayStreamService::start()
{
    try {
        const auto tracker = m_tracker[0];
        tracker->startTimer();
        build();
        tracker->markTime();
        return true;
    } catch (const std::exception& e) {
        LOG_INFO("Not starting DisplayStream service: " << e.what());
        // A router left installed after a failure would steer the shared capture for a connection
        // the host was told has no display stream: every servant gets its earlier router back.
        release();
        return false;
    }
}

void DisplayStreamService::build()
{
    const std::shared_ptr<Utilities::IProperties> properties = connection()->properties();
    if (!properties)
        throw Utilities::Exception("Connection Properties required to make a DisplayStream connection");
    std::vector<std::string> allowed;
    Cxx::Internal::fromString<std::vector<std::string>>()(allowed, properties->getPropertyValue(kAllowOverrideKey));
    if (std::find(allowed.begin(), allowed.end(), "DisplayStream") == allowed.end())
        throw Utilities::Exception("Not allowed to override the display stream");

    m_managerObserver = std::make_shared<DisplayStreamManagerObserver>(ConnectionHolder{connection(), uniqueId()},
                                                                       m_senderSystem, m_sourceManager);
    auto codecRouter = std::make_shared<CodecRouter>(connection()->properties(), m_sourceManager, m_managerObserver);
    m_codecBinding = std::make_shared<RouterHelper<ICodecRouter, ICodecService>>(std::move(codecRouter),
                                                                                 m_senderSystem->codecControl());
    auto displayRouter = std::make_shared<DisplayRouter>(m_sourceManager, m_managerObserver);
    m_displayBinding = std::make_shared<RouterHelper<ISenderDisplayVideoRouter, ISenderDisplayService>>(
        std::move(displayRouter), m_senderSystem->senderDisplay());
    m_lensBinding = std::make_shared<RouterHelper<ILensRouter, ILensService>>(std::make_shared<LensRouter>(),
                                                                              m_senderSystem->lensControl());
    if (!m_overrideRecorded) {
        m_previousOverride = properties->getPropertyValue(kOverrideInstalledKey);
        m_overrideRecorded = true;
    }
    properties->setPropertyValue(kOverrideInstalledKey, "1", Utilities::IProperty::CODE);
}

void DisplayStreamService::release()
{
    m_codecBinding.reset();
    m_displayBinding.reset();
    m_lensBinding.reset();
    m_managerObserver.reset();
}

void DisplayStreamService::stop()
{
    release();
    if (m_overrideRecorded) {
        m_overrideRecorded = false;
        // Once this connection no longer serves the display stream, the legacy image path must
        // not be told it is overridden.
        if (const auto properties = connection()->properties())
            properties->setPropertyValue(kOverrideInstalledKey, m_previousOverride, Utilities::IProperty::CODE);
    }
    m_sourceManager->waitForThreadToExit();
}
