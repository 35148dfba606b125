#pragma once

#include "Extensions/Kinetra/DecodePipeline/IVideoSink.h"
#include "Extensions/Kinetra/DecodePipeline/StreamInfo.h"
#include "Extensions/Kinetra/VideoComponents/ComponentConfigs.h"
#include "utilities/Exception.h"

#include <memory>
#include <vector>

namespace Pipeline {
class IEncodePipeline;
class IVideoSource;
struct StreamConfiguration;
} // namespace Pipeline

namespace Utilities {
class IProperties;
}

// Turns a stream description into a pipeline object. On the receiving side the VideoStream client
// asks whether it can decode a stream and has the decode sink built; on the sending side the
// source manager has its desktop sources and the protocols their encode pipelines built (a
// builder that serves only one side refuses the other's). Stateless; any thread.
class IVideoPipelineBuilder {
public:
    virtual ~IVideoPipelineBuilder() = default;
    // An encode pipeline over the capturers (the first is used), not yet initialised: the source
    // that attaches it does that. Throws "Invalid number of codecs supplied, unable to create
    // source objects" unless the configuration holds one codec; otherwise it is what
    // buildSingleCodecPipeline makes.
    virtual std::shared_ptr<Pipeline::IEncodePipeline>
    createEncodePipeline(const Pipeline::StreamConfiguration&, const std::vector<std::shared_ptr<IScreenCapturer>>&)
    {
        throw Utilities::Exception("IVideoPipelineBuilder::createEncodePipeline - Not a sending-side builder");
    }
    // Throws "Invalid number of codecs supplied, unable to create source objects" unless the
    // stream lists exactly one codec; the sink is returned unstarted.
    virtual std::shared_ptr<IVideoSink> createDecodePipeline(const StreamInfo& stream, SinkInterfaces interfaces,
                                                             std::shared_ptr<Utilities::IProperties> properties) = 0;
    // A desktop source for the configuration, stopped, its capturers made on first need.
    virtual std::shared_ptr<Pipeline::IVideoSource> createDesktopSource(CapturerConfig)
    {
        throw Utilities::Exception("IVideoPipelineBuilder::createDesktopSource - Not a sending-side builder");
    }
    // One codec, the last flag set, no options, and a registered decoder that accepts it.
    virtual bool supportsDecodeConfig(const StreamInfo& stream) = 0;
    // The single-codec encode pipeline of the configuration over the first capturer.
    virtual std::shared_ptr<Pipeline::IEncodePipeline>
    buildSingleCodecPipeline(const Pipeline::StreamConfiguration&, const std::vector<std::shared_ptr<IScreenCapturer>>&)
    {
        throw Utilities::Exception("IVideoPipelineBuilder::buildSingleCodecPipeline - Not a sending-side builder");
    }
};

// Both sides' builder. It makes the decode pipeline's sinks and this folder's encode pipelines and
// desktop sources, so it sits here, above the decode pipeline, and that folder includes nothing of
// this one.
class VideoPipelineBuilder : public IVideoPipelineBuilder {
public:
    std::shared_ptr<Pipeline::IEncodePipeline>
    createEncodePipeline(const Pipeline::StreamConfiguration& configuration,
                         const std::vector<std::shared_ptr<IScreenCapturer>>& capturers) override;
    std::shared_ptr<IVideoSink> createDecodePipeline(const StreamInfo& stream, SinkInterfaces interfaces,
                                                     std::shared_ptr<Utilities::IProperties> properties) override;
    std::shared_ptr<Pipeline::IVideoSource> createDesktopSource(CapturerConfig config) override;
    bool supportsDecodeConfig(const StreamInfo& stream) override;
    std::shared_ptr<Pipeline::IEncodePipeline>
    buildSingleCodecPipeline(const Pipeline::StreamConfiguration& configuration,
                             const std::vector<std::shared_ptr<IScreenCapturer>>& capturers) override;
    std::shared_ptr<IVideoSink> buildSingleCodecSinkPipeline(const StreamInfo& stream, SinkInterfaces interfaces,
                                                             std::shared_ptr<Utilities::IProperties> properties) const;
};
