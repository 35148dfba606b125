#include "VideoComponentRegistry.h"

#include "CapturerMetaData.h"
#include "DecoderMetaData.h"
#include "EncoderMetaData.h"
#include "ICursorCreator.h"
#include "ImageProcessorMetaData.h"
#include "NullCursor.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

namespace {

// A new id starts at the kind's count of entries, as plug-ins expect of a fresh registry, but
// after a removal that count may name a component still registered: the id then moves on to the
// next free one, so an id never names two components.
template <typename Map> unsigned int nextFreeId(const Map& map)
{
    auto id = static_cast<unsigned int>(map.size());
    while (map.count(id) != 0)
        ++id;
    return id;
}

template <typename Pointer> void requireComponent(const Pointer& component, const char* method, const char* text)
{
    if (!component)
        throw Utilities::Exception(std::string(method) + " - " + text);
}

} // namespace

VideoComponentRegistry::VideoComponentRegistry(ISystemInterface* system, bool registerBuiltIns)
    : VideoComponentRegistry(system, registerBuiltIns ? BuiltInComponents::standard() : BuiltInComponents{})
{
}

VideoComponentRegistry::VideoComponentRegistry(ISystemInterface* system, BuiltInComponents builtIns)
    : m_system(system), m_builtIns(std::move(builtIns))
{
    registerDecoders();
    registerEncoders();
    registerImageProcessors();
}

VideoComponentRegistry::~VideoComponentRegistry()
{
    clear();
}

const IVideoComponentRegistry::CapturerMap& VideoComponentRegistry::getRegisteredCapturers() const
{
    return m_capturers;
}

const IVideoComponentRegistry::DecoderMap& VideoComponentRegistry::getRegisteredDecoders() const
{
    return m_decoders;
}

const IVideoComponentRegistry::EncoderMap& VideoComponentRegistry::getRegisteredEncoders() const
{
    return m_encoders;
}

const IVideoComponentRegistry::MediaCreatorMap& VideoComponentRegistry::getRegisteredMedia() const
{
    return m_media;
}

const IVideoComponentRegistry::ImageProcessorMap& VideoComponentRegistry::getRegisteredImageProcessors() const
{
    return m_imageProcessors;
}

const IVideoComponentRegistry::CodecMap& VideoComponentRegistry::getRegisteredCodecs() const
{
    return m_codecs;
}

std::shared_ptr<ICursorCreator> VideoComponentRegistry::getCursorCreator() const
{
    return std::make_shared<CursorCreator<NullCursor>>();
}

unsigned int VideoComponentRegistry::registerCapturer(std::shared_ptr<CapturerMetaData> capturer)
{
    requireComponent(capturer, "VideoComponentRegistry::registerCapturer", "Invalid creator ptr");
    const unsigned int id = nextFreeId(m_capturers);
    m_capturers[id] = capturer;
    LOG_INFO("Registered Capturer: " << capturer->name());
    return id;
}

unsigned int VideoComponentRegistry::registerEncoder(std::shared_ptr<EncoderMetaData> encoder)
{
    requireComponent(encoder, "VideoComponentRegistry::registerEncoder", "Invalid encoder ptr");
    const unsigned int id = nextFreeId(m_encoders);
    updateCodecs(translateEncoderOptions(encoder->supportedEncodeFormats()));
    m_encoders[id] = encoder;
    LOG_INFO("Registered Encoder: " << encoder->name());
    return id;
}

unsigned int VideoComponentRegistry::registerDecoder(std::shared_ptr<DecoderMetaData> decoder)
{
    requireComponent(decoder, "VideoComponentRegistry::registerDecoder", "Invalid decoder ptr");
    const unsigned int id = nextFreeId(m_decoders);
    updateCodecs(translateEncoderOptions(decoder->supportedEncodeFormats()));
    m_decoders[id] = decoder;
    LOG_INFO("Registered Decoder: " << decoder->name());
    return id;
}

unsigned int VideoComponentRegistry::registerImageProcessor(std::shared_ptr<ImageProcessorMetaData> processor)
{
    requireComponent(processor, "VideoComponentRegistry::registerImageProcessor", "Invalid image processor ptr");
    const unsigned int id = nextFreeId(m_imageProcessors);
    m_imageProcessors[id] = processor;
    LOG_INFO("Registered ImageProcessor: " << processor->name());
    return id;
}

void VideoComponentRegistry::removeCapturer(unsigned int id)
{
    m_capturers.erase(id);
}

void VideoComponentRegistry::removeEncoder(unsigned int id)
{
    m_encoders.erase(id);
}

void VideoComponentRegistry::removeDecoder(unsigned int id)
{
    m_decoders.erase(id);
}

void VideoComponentRegistry::removeImageProcessor(unsigned int id)
{
    m_imageProcessors.erase(id);
}

ISystemInterface* VideoComponentRegistry::getSystemInterface() const
{
    return m_system;
}

void VideoComponentRegistry::clear()
{
    m_capturers.clear();
    m_decoders.clear();
    m_encoders.clear();
    m_media.clear();
    m_imageProcessors.clear();
    m_codecs.clear();
}

void VideoComponentRegistry::registerCapturers() {}

void VideoComponentRegistry::registerDecoders()
{
    for (const auto& make : m_builtIns.decoders)
        registerDecoder(make());
}

void VideoComponentRegistry::registerEncoders()
{
    for (const auto& make : m_builtIns.encoders)
        registerEncoder(make());
}

void VideoComponentRegistry::registerImageProcessors()
{
    for (const auto& make : m_builtIns.imageProcessors)
        registerImageProcessor(make());
}

void VideoComponentRegistry::updateCodecs(const std::vector<CodecInformation>& codecs)
{
    for (const CodecInformation& codec : codecs)
        m_codecs.emplace(codecKey(codec), codec);
}
