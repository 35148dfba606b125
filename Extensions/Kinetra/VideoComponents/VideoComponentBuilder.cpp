#include "VideoComponentBuilder.h"

#include "MediaInfoText.h"
#include "VideoComponentFactory.h"
#include "VideoComponentInfo.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <exception>

namespace {

[[noreturn]] void fail(const char* method, const char* message)
{
    throw Utilities::Exception(std::string(method) + " - " + message);
}

const std::shared_ptr<VideoComponentInfo>& requireInfo(const std::shared_ptr<VideoComponentInfo>& info)
{
    if (!info)
        fail("VideoComponentBuilder::VideoComponentBuilder", "Invalid video component info provided.");
    return info;
}

// The text of one codec for the encoder selection's log: name, sampling, flag, depth and mode.
std::string describeCodec(const EncoderConfig& config)
{
    return config.codec.name + " " + Cxx::getParser<ChromaSampling>().toString(config.codec.chroma) + " " +
           (config.codec.lossless ? "1" : "0") + " " + Cxx::getParser<ComponentBits>().toString(config.codec.bits) +
           " " + Cxx::getParser<ProcessingMode>().toString(config.mode);
}

} // namespace

VideoComponentBuilder::VideoComponentBuilder(std::shared_ptr<VideoComponentInfo> info,
                                             std::shared_ptr<VideoComponentFactory> factory)
    : m_factory(std::move(factory)), m_info(requireInfo(info))
{
    if (!m_factory)
        fail("VideoComponentBuilder::VideoComponentBuilder", "Invalid video component factory provided.");
}

IScreenDecoderPtr VideoComponentBuilder::getBestDecoder(const DecoderConfig& config) const
{
    const DecoderList candidates = m_info->getDecoderList(config);
    if (candidates.empty())
        fail("VideoComponentBuilder::getBestDecoder", "No supported decoders");
    for (unsigned int id : candidates) {
        // A candidate that cannot be built for this stream is no error: the next one may be.
        try {
            return m_factory->createDecoder(id, config);
        } catch (...) {
        }
    }
    fail("VideoComponentBuilder::getBestDecoder", "Failed to find valid decoder");
}

IScreenEncoderPtr VideoComponentBuilder::getBestEncoder(const EncoderConfig& config) const
{
    LOG_INFO("Attempting to find encoder for config: ");
    LOG_INFO("\tInput Format: " << config.inputFormat);
    LOG_INFO("\tCodec Infomation: " << describeCodec(config));
    const EncoderList candidates = m_info->getEncoderList(config);
    if (candidates.empty())
        fail("VideoComponentBuilder::getBestEncoder", "No supported encoders.");
    for (unsigned int id : candidates) {
        try {
            return m_factory->createEncoder(id, config);
        } catch (const std::exception& failure) {
            // The failure's own text already names where it arose, so no method name goes first.
            if (g_logger.isEnabled(Utilities::Log::INFO))
                g_logger.logMessage(std::string(Utilities::Log::levelWord(Utilities::Log::INFO)) + failure.what() +
                                    "\n");
        }
    }
    fail("VideoComponentBuilder::getBestEncoder", "Failed to find valid encoder");
}
