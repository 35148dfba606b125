#include "VideoPipelineBuilder.h"

#include "SingleVideoCodecSink.h"

#include "Extensions/Kinetra/VideoComponents/VideoComponentInfo.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "utilities/Exception.h"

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
    config.size = {static_cast<std::uint32_t>(rect.right - rect.left),
                   static_cast<std::uint32_t>(rect.bottom - rect.top)};
    config.properties = std::move(properties);
    return std::make_shared<SingleVideoCodecSink>(config, std::move(interfaces));
}
