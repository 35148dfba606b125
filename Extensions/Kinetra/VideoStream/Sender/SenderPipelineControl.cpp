#include "SenderPipelineControl.h"

#include "SenderInputChecks.h"
#include "SenderSourceLink.h"
#include "VideoStreamSource.h"

#include "Extensions/Kinetra/Pipeline/IVideoSource.h"
#include "Extensions/Kinetra/Pipeline/StreamConfiguration.h"
#include "Extensions/Kinetra/Pipeline/VideoPipelineBuilder.h"
#include "Extensions/Kinetra/Pipeline/VideoSourceManager.h"
#include "Extensions/Kinetra/VideoStream/VideoStreamTranslations.h"
#include "Properties/IProperties.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

namespace {

// Runs the action on the source object, or fails the receiver's call when it is gone.
template <class Action>
auto withSource(SenderSourceLink& link, Action&& action) -> decltype(action(std::declval<VideoStreamSource&>()))
{
    std::lock_guard<std::mutex> lock(link.mutex);
    if (link.source == nullptr) {
        throw Utilities::Exception("SenderPipelineControl - The source is gone");
    }
    return action(*link.source);
}

} // namespace

SenderPipelineControl::SenderPipelineControl(ConnectionHolder holder, std::shared_ptr<SenderSourceLink> source,
                                             VideoManagerData data)
    : m_holder(std::move(holder)), m_source(std::move(source)), m_data(std::move(data)),
      m_id("PipelineControl/" + m_holder.uniqueId + "/" + std::to_string(m_data.id))
{
    if (m_holder.connection == nullptr) {
        throw Utilities::Exception("SenderPipelineControl needs a valid connection");
    }
    if (!m_data.manager) {
        throw Utilities::Exception("SenderPipelineControl needs a valid source manager");
    }
    if (!m_data.source || !m_source) {
        throw Utilities::Exception("SenderPipelineControl needs a valid source");
    }
}

Pipeline::ExperienceConfiguration SenderPipelineControl::defaultExperience()
{
    Pipeline::ExperienceConfiguration experience;
    experience.automation = false;
    experience.orientation = true;
    experience.desiredBandwidth = 0;
    experience.desiredRate = 0;
    experience.quality = {65, 65};
    experience.evaluationInterval = 30;
    return experience;
}

VideoStream::PipelineConfiguration
SenderPipelineControl::createEncodePipeline(const std::string& name,
                                            const VideoStream::EncodeConfigurationSeq& candidates)
{
    try {
        SenderInputChecks::checkPipelineName(name);
        SenderInputChecks::checkCandidates(candidates);
    } catch (const Utilities::Exception& e) {
        LOG_ERROR("SenderPipelineControl::createEncodePipeline - Refused: " << e.what());
        throw;
    }
    if (withSource(*m_source, [&](VideoStreamSource& source) { return source.hasPipeline(name); })) {
        return withSource(*m_source, [&](VideoStreamSource& source) { return source.getConfiguration(name); });
    }
    const auto builder = m_data.manager->getPipelineBuilder();
    const std::vector<PipelineConfiguration> wishes = VideoStreamTranslations::translate(candidates);
    const auto connectionProperties = withSource(*m_source, [](VideoStreamSource& source) { return source.props(); });
    const auto statistics = withSource(*m_source, [](VideoStreamSource& source) { return source.stats(); });
    if (!connectionProperties) {
        throw Utilities::Exception("SenderPipelineControl::createEncodePipeline - The connection has no settings");
    }
    for (const auto& wish : wishes) {
        Pipeline::StreamConfiguration configuration;
        configuration.sourceId = m_data.id;
        configuration.experience = defaultExperience();
        configuration.codecs = wish.codecs;
        configuration.properties = connectionProperties->createSubProperties(name);
        configuration.statistics = statistics;
        configuration.pacingMode = wish.sourceControllerMode;
        configuration.processingMode = wish.processingMode;
        for (const auto& option : wish.options) {
            if (!configuration.properties->doesPropertyExist(option.first)) {
                PropertyInfo info;
                info.name = option.first;
                info.value = option.second;
                info.isMutable = true;
                configuration.properties->registerProperty(info, Utilities::IProperty::DEFAULT);
            }
        }
        try {
            auto pipeline = builder->createEncodePipeline(configuration, m_data.source->getSources());
            m_data.manager->installPipeline(m_data.id, name, std::move(pipeline));
            return withSource(*m_source, [&](VideoStreamSource& source) { return source.getConfiguration(name); });
        } catch (const std::exception& e) {
            m_holder.connection->reportIssue(IssuerRecommendation(0), m_holder.uniqueId, e.what());
        }
    }
    return VideoStream::PipelineConfiguration();
}

void SenderPipelineControl::removeEncodePipeline(const std::string& name)
{
    SenderInputChecks::checkPipelineName(name);
    m_data.manager->removePipeline(m_data.id, name);
}
