#include "MediaStreamService.h"

#include "MediaStreamSourceManager.h"
#include "StreamControl.h"

#include "Properties/IProperties.h"
#include "core/LegacyProtocol/Sender/Services/ISenderSystem.h"
#include "receiver/connection/contract/IConnection.h"
#include "receiver/extensions/Features.h"
#include "utilities/Cxx.h"
#include "utilities/Exception.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Statistics/ExecutionDataTracker.h"
#include "utilities/Statistics/StatisticsAccessor.h"

const std::string MediaStreamService::s_dataTrackerName = "Start";
const std::string MediaStreamService::s_statisticsBaseName =
    Utilities::StatisticsAccessor::makePath({"Services", "MediaStreamService"});

MediaStreamService::MediaStreamService(IConnection* connection, std::shared_ptr<MediaStreamSourceManager> sourceManager)
    : ExtensionObject(connection), m_sourceManager(std::move(sourceManager)),
      m_startTracker(s_statisticsBaseName, nullptr)
{
    m_startTracker += std::make_shared<Utilities::ExecutionDataTracker>(
        s_dataTrackerName,
        std::make_shared<Utilities::Math::SampleWindowMovingAverage>(
            Utilities::ExecutionDataTrackerHelper::s_defaultSampleSize),
        nullptr, 1000.0, 60000.0);
    if (!m_sourceManager)
        throw Utilities::Exception("Invalid source manager supplied");
}

MediaStreamService::~MediaStreamService() = default;

unsigned MediaStreamService::features()
{
    return Features::LegacyProtocol | Features::RemoteService;
}

void MediaStreamService::initialize(std::shared_ptr<ISenderSystem> system)
{
    if (!system)
        throw Utilities::Exception("MediaStreamService::initialize - Invalid legacy system supplied");
    m_senderSystem = std::move(system);
}

bool MediaStreamService::start()
{
    m_startTracker[0]->startTimer();
    const std::shared_ptr<Utilities::IProperties> properties = connection()->properties();
    if (!properties)
        throw Utilities::Exception("Connection Properties required to make a MediaStream connection");
    bool allowed = false;
    for (const std::string& word : Cxx::split(properties->getPropertyValue("Legacy.Video.AllowOverride"), " "))
        allowed = allowed || word == "MediaStream";
    if (!allowed)
        throw Utilities::Exception("Not allowed to override the media stream");
    if (!m_senderSystem)
        throw Utilities::Exception("MediaStreamService::start - No legacy system supplied");
    m_streamControl.reset();
    m_streamControl = std::make_shared<StreamControl>(ConnectionHolder{connection(), uniqueId()}, m_sourceManager);
    m_senderSystem->streamControl().installRouter(std::weak_ptr<IStreamControlRouter>(m_streamControl));
    m_startTracker[0]->markTime();
    return true;
}

void MediaStreamService::stop()
{
    m_streamControl.reset();
}
