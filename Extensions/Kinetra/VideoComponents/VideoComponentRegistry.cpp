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

// Files the component under a new id and logs the registration under the registering method's name.
template <typename Map>
unsigned int store(Map& map, const typename Map::mapped_type& component, const char* method, const char* text)
{
    const unsigned int id = nextFreeId(map);
    map[id] = component;
    if (g_logger.isEnabled(Utilities::Log::INFO)) {
        Utilities::Log::LogStream line(Utilities::Log::INFO, method);
        line << text << component->name();
        line.flush();
    }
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
    if (m_cursorCreator)
        return m_cursorCreator;
    return std::make_shared<CursorCreator<NullCursor>>();
}

void VideoComponentRegistry::registerCursorCreator(std::shared_ptr<ICursorCreator> creator)
{
    requireComponent(creator, "VideoComponentRegistry::registerCursorCreator", "Invalid creator ptr");
    m_cursorCreator = std::move(creator);
}

unsigned int VideoComponentRegistry::registerCapturer(std::shared_ptr<CapturerMetaData> capturer)
{
    requireComponent(capturer, "VideoComponentRegistry::registerCapturer", "Invalid creator ptr");
    return store(m_capturers, capturer, "VideoComponentRegistry::registerCapturer", "Registered Capturer: ");
}

unsigned int VideoComponentRegistry::registerEncoder(std::shared_ptr<EncoderMetaData> encoder)
{
    requireComponent(encoder, "VideoComponentRegistry::registerEncoder", "Invalid encoder ptr");
    updateCodecs(translateEncoderOptions(encoder->supportedEncodeFormats()));
    return store(m_encoders, encoder, "VideoComponentRegistry::registerEncoder", "Registered Encoder: ");
}

unsigned int VideoComponentRegistry::registerDecoder(std::shared_ptr<DecoderMetaData> decoder)
{
    requireComponent(decoder, "VideoComponentRegistry::registerDecoder", "Invalid decoder ptr");
    updateCodecs(translateEncoderOptions(decoder->supportedEncodeFormats()));
    return store(m_decoders, decoder, "VideoComponentRegistry::registerDecoder", "Registered Decoder: ");
}

unsigned int VideoComponentRegistry::registerImageProcessor(std::shared_ptr<ImageProcessorMetaData> processor)
{
    requireComponent(processor, "VideoComponentRegistry::registerImageProcessor", "Invalid image processor ptr");
    return store(m_imageProcessors, processor, "VideoComponentRegistry::registerImageProcessor",
                 "Registered ImageProcessor: ");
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
    m_cursorCreator.reset();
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
