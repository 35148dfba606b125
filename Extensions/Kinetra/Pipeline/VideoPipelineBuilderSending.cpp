// The pipeline builder's sending side: the encode pipeline and the desktop source are this
// folder's, so they are made here, and the decode pipeline's folder, which declares the builder,
// includes nothing of this one.
#include "Extensions/Kinetra/DecodePipeline/VideoPipelineBuilder.h"

#include "DesktopSource.h"
#include "SingleVideoCodecEncodePipeline.h"

#include "utilities/Exception.h"

std::shared_ptr<Pipeline::IEncodePipeline>
VideoPipelineBuilder::createEncodePipeline(const Pipeline::StreamConfiguration& configuration,
                                           const std::vector<std::shared_ptr<IScreenCapturer>>& capturers)
{
    if (configuration.codecs.size() != 1)
        throw Utilities::Exception("Invalid number of codecs supplied, unable to create source objects");
    return buildSingleCodecPipeline(configuration, capturers);
}

std::shared_ptr<Pipeline::IEncodePipeline>
VideoPipelineBuilder::buildSingleCodecPipeline(const Pipeline::StreamConfiguration& configuration,
                                               const std::vector<std::shared_ptr<IScreenCapturer>>& capturers)
{
    if (capturers.empty())
        throw Utilities::Exception("VideoPipelineBuilder::buildSingleCodecPipeline - No capturers supplied");
    return std::make_shared<Pipeline::SingleVideoCodecEncodePipeline>(
        Pipeline::SingleVideoCodecEncodePipeline::buildSingleSource(configuration, capturers.front()));
}

std::shared_ptr<Pipeline::IVideoSource> VideoPipelineBuilder::createDesktopSource(CapturerConfig config)
{
    return std::make_shared<Pipeline::DesktopSource>(std::move(config));
}
