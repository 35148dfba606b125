#include "VideoComponentFactory.h"

#include "CapturerMetaData.h"
#include "DecoderMetaData.h"
#include "EncoderMetaData.h"
#include "ICursorCreator.h"
#include "IMediaCreator.h"
#include "ImageProcessorMetaData.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "video/Frames/MediaFactory.h"

#include <string>

namespace {

[[noreturn]] void fail(const char* method, const std::string& message)
{
    throw Utilities::Exception(std::string(method) + " - " + message);
}

// The supported component of the id from a copy of the kind's map (the copy keeps the
// description alive while it creates).
template <typename Map>
typename Map::mapped_type findSupported(Map map, unsigned int id, ISystemInterface* system, const char* method,
                                        const char* kind, const char* unsupportedKind)
{
    auto found = map.find(id);
    if (found == map.end())
        fail(method, std::string("Requested ") + kind + " not found with ID: " + std::to_string(id));
    if (!found->second->isSupported(system))
        fail(method, std::string("Requested ") + unsupportedKind + " with ID: " + std::to_string(id) +
                         " is not supported on this system");
    return found->second;
}

} // namespace

VideoComponentFactory::VideoComponentFactory(const IVideoComponentRegistryPtr& registry) : m_registry(registry)
{
    if (!m_registry)
        fail("VideoComponentFactory::VideoComponentFactory", "Failed to create Video Component Registry.");
}

IScreenCapturerPtr VideoComponentFactory::createCapturer(const unsigned int id, const CapturerConfig& config) const
{
    auto capturer = findSupported(m_registry->getRegisteredCapturers(), id, m_registry->getSystemInterface(),
                                  "VideoComponentFactory::createCapturer", "capturer", "capturer");
    return capturer->createCapturer(config);
}

IScreenDecoderPtr VideoComponentFactory::createDecoder(const unsigned int id, const DecoderConfig& config) const
{
    auto decoder = findSupported(m_registry->getRegisteredDecoders(), id, m_registry->getSystemInterface(),
                                 "VideoComponentFactory::createDecoder", "decoder", "decoder");
    return decoder->create(config);
}

IScreenEncoderPtr VideoComponentFactory::createEncoder(const unsigned int id, const EncoderConfig& config) const
{
    auto encoder = findSupported(m_registry->getRegisteredEncoders(), id, m_registry->getSystemInterface(),
                                 "VideoComponentFactory::createEncoder", "encoder", "encoder");
    return encoder->create(config);
}

IVideoFramePtr VideoComponentFactory::createMedia(const MediaId mediaId, const FrameData& data,
                                                  IHardwareDevicePtr device)
{
    if (mediaId <= MediaId::CVMedia)
        return MediaFactory::createMedia(mediaId, data, std::move(device));
    // Registered kinds are numbered from the first id after Any, so Unknown maps to the largest key.
    const auto key = static_cast<unsigned int>(static_cast<std::int32_t>(mediaId)) - 9u;
    const auto media = m_registry->getRegisteredMedia();
    auto found = media.find(key);
    if (found == media.end())
        fail("VideoComponentFactory::createMedia",
             "Requested media not found with ID: " + Cxx::getParser<MediaId>().toString(mediaId));
    return found->second->createMedia(data, std::move(device));
}

ImageProcessorPtr VideoComponentFactory::createImageProcessor(const unsigned int id, const ImageProcessorConfig& config,
                                                              IPSourceInfo source) const
{
    auto processor = findSupported(m_registry->getRegisteredImageProcessors(), id, m_registry->getSystemInterface(),
                                   "VideoComponentFactory::createImageProcessor", "image processor", "processor");
    LOG_INFO("Creating image processor: " << processor->name());
    return processor->create(config, std::move(source));
}

std::shared_ptr<ICursor> VideoComponentFactory::createCursor() const
{
    auto creator = m_registry->getCursorCreator();
    return creator ? creator->create() : nullptr;
}
