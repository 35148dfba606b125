#pragma once

#include "IVideoSink.h"
#include "StreamInfo.h"

#include <memory>

namespace Utilities {
class IProperties;
}

// Turns a stream description into a pipeline object. On the receiving side the VideoStream client
// asks whether it can decode a stream and has the decode sink built. Stateless; any thread.
class IVideoPipelineBuilder {
public:
    virtual ~IVideoPipelineBuilder() = default;
    // Throws "Invalid number of codecs supplied, unable to create source objects" unless the
    // stream lists exactly one codec; the sink is returned unstarted.
    virtual std::shared_ptr<IVideoSink> createDecodePipeline(const StreamInfo& stream, SinkInterfaces interfaces,
                                                             std::shared_ptr<Utilities::IProperties> properties) = 0;
    // One codec, the last flag set, no options, and a registered decoder that accepts it.
    virtual bool supportsDecodeConfig(const StreamInfo& stream) = 0;
};

class VideoPipelineBuilder : public IVideoPipelineBuilder {
public:
    std::shared_ptr<IVideoSink> createDecodePipeline(const StreamInfo& stream, SinkInterfaces interfaces,
                                                     std::shared_ptr<Utilities::IProperties> properties) override;
    bool supportsDecodeConfig(const StreamInfo& stream) override;
    std::shared_ptr<IVideoSink> buildSingleCodecSinkPipeline(const StreamInfo& stream, SinkInterfaces interfaces,
                                                             std::shared_ptr<Utilities::IProperties> properties) const;
};
