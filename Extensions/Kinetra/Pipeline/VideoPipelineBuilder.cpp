#include "VideoPipelineBuilder.h"

#include "DesktopSource.h"
#include "SingleVideoCodecEncodePipeline.h"

#include "Extensions/Kinetra/DecodePipeline/SingleVideoCodecSink.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentInfo.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "utilities/Exception.h"

#include <cstdint>
#include <string>

namespace {

// One side of the source's rectangle, in 64 bits so that no edges wrap it: the decoder's frames are
// made at this size. Throws Utilities::Exception naming the side when it is empty or negative.
std::uint32_t sideOf(const char* side, std::int32_t from, std::int32_t to)
{
    const std::int64_t length = std::int64_t{to} - from;
    if (length < 1)
        throw Utilities::Exception(std::string("VideoPipelineBuilder - the source's ") + side + " of " +
                                   std::to_string(length) + " (from " + std::to_string(from) + " to " +
                                   std::to_string(to) + ") is below the least of 1");
    return static_cast<std::uint32_t>(length);
}

} // namespace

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

std::shared_ptr<IVideoSink>
VideoPipelineBuilder::createDecodePipeline(const StreamInfo& stream, SinkInterfaces interfaces,
                                           std::shared_ptr<Utilities::IProperties> properties)
{
    if (stream.encode.codecs.size() != 1)
        throw Utilities::Exception("Invalid number of codecs supplied, unable to create source objects");
    return buildSingleCodecSinkPipeline(stream, std::move(interfaces), std::move(properties));
}

bool VideoPipelineBuilder::supportsDecodeConfig(const StreamInfo& stream)
{
    if (stream.encode.codecs.size() != 1 || !stream.encode.flags.back() || !stream.encode.options.empty())
        return false;
    DecoderConfig config;
    config.codec = stream.encode.codecs.front();
    config.source = stream.source;
    config.outputFormats = {MediaInfo(PixelLayout::Any, ComponentBits::Any, MediaId::Any)};
    return !VideoComponents::createInfo()->getDecoderList(config).empty();
}

std::shared_ptr<IVideoSink>
VideoPipelineBuilder::buildSingleCodecSinkPipeline(const StreamInfo& stream, SinkInterfaces interfaces,
                                                   std::shared_ptr<Utilities::IProperties> properties) const
{
    DecoderConfig config;
    config.outputFormats = interfaces.compositor->getSupportedMediaInfo(stream.source, false);
    config.hardwareDevice = interfaces.compositor->getHardwareDevice(stream.source);
    config.codec = stream.encode.codecs.front();
    config.source = stream.source;
    const auto& rect = stream.source.rect;
    config.size = {sideOf("width", rect.left, rect.right), sideOf("height", rect.top, rect.bottom)};
    config.properties = std::move(properties);
    return std::make_shared<SingleVideoCodecSink>(config, std::move(interfaces));
}
