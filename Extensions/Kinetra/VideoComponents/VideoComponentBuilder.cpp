#include "VideoComponentBuilder.h"

#include "CapturerAccessDeniedException.h"
#include "MediaInfoText.h"
#include "VideoComponentFactory.h"
#include "VideoComponentInfo.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <exception>
#include <mutex>
#include <thread>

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

// The access-denied line of capturer creation at most once a second for the whole process, with
// the number of denials since the last line. Selections on several threads share it, so it locks.
class DeniedLineLimiter {
public:
    void record(const std::exception& error)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        const auto now = std::chrono::steady_clock::now();
        if (now < m_next)
            return;
        LOG_DEBUG("VideoComponentBuilder::attemptToCreateCapturer - Access is currently denied to use the capturer, "
                  "retrying... Message: "
                  << error.what() << " [" << m_count << "]");
        m_count = 0;
        m_next = now + std::chrono::seconds(1);
    }

private:
    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_next{};
    unsigned long m_count = 0;
};

DeniedLineLimiter& limiter()
{
    static DeniedLineLimiter instance;
    return instance;
}

bool debugLogging()
{
    return g_logger.level() >= Utilities::Log::DEBUG;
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

IScreenCapturerPtr VideoComponentBuilder::getBestCapturer(const CapturerConfig& config) const
{
    const std::vector<unsigned int> candidates = m_info->getCapturerList(config);
    if (candidates.empty())
        fail("VideoComponentBuilder::getBestCapturer", "No supported capturers");
    for (unsigned int id : candidates)
        if (IScreenCapturerPtr capturer = attemptToCreateCapturer(config, id))
            return capturer;
    fail("VideoComponentBuilder::getBestCapturer", "Failed to find valid capturer");
}

IScreenCapturerPtr VideoComponentBuilder::attemptToCreateCapturer(const CapturerConfig& config, unsigned int id) const
{
    const std::string name = m_info->getComponentName(VideoComponentInfo::Component::Capturer, id);
    LOG_DEBUG("VideoComponentBuilder::attemptToCreateCapturer - Attempting to use capturer : " << name);
    for (int attempt = 0; attempt < kCapturerAttempts; ++attempt) {
        try {
            return m_factory->createCapturer(id, config);
        } catch (const CapturerAccessDeniedException& denied) {
            if (debugLogging())
                limiter().record(denied);
            std::this_thread::sleep_for(m_accessRetryDelay);
        } catch (const std::exception& error) {
            LOG_DEBUG("VideoComponentBuilder::attemptToCreateCapturer - Failed to create capturer "
                      << name << " reason: " << error.what());
            return nullptr;
        }
    }
    return nullptr;
}

IScreenCapturerPtr VideoComponentBuilder::getReliableCapturer(const CapturerConfig& config) const
{
    const unsigned int id =
        m_info->getComponentId(VideoComponentInfo::Component::Capturer, m_info->getReliableCapturer());
    return m_factory->createCapturer(id, config);
}
