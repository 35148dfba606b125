#include "VideoComponentBuilder.h"

#include "CapturerAccessDeniedException.h"
#include "IScreenCapturer.h"
#include "IScreenEncoder.h"
#include "ImageProcessor.h"
#include "ImageProcessorMetaData.h"
#include "MediaInfoText.h"
#include "VideoComponentFactory.h"
#include "VideoComponentInfo.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <exception>
#include <mutex>
#include <sstream>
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
    // Counts one denial; the number since the last line when a line is due now, else 0.
    unsigned long record()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        const auto now = std::chrono::steady_clock::now();
        if (now < m_next)
            return 0;
        const unsigned long count = m_count;
        m_count = 0;
        m_next = now + std::chrono::seconds(1);
        return count;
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

// An INFO line of the exception's text alone: it already says where it arose.
void logCreationFailure(const std::string& text)
{
    if (g_logger.isEnabled(Utilities::Log::INFO))
        g_logger.logMessage(std::string(Utilities::Log::levelWord(Utilities::Log::INFO)) + text + "\n");
}

ImageProcessorRoles without(const ImageProcessorRoles& roles, ImageProcessorRole role)
{
    ImageProcessorRoles kept;
    for (ImageProcessorRole value : roles.values())
        if (value != role)
            kept = kept | value;
    return kept;
}

ImageProcessorRoles without(const ImageProcessorRoles& roles, const ImageProcessorRoles& removed)
{
    ImageProcessorRoles kept = roles;
    for (ImageProcessorRole value : removed.values())
        kept = without(kept, value);
    return kept;
}

bool empty(const ImageProcessorRoles& roles)
{
    return roles.size() == 0;
}

std::string unfulfilled(const ImageProcessorRoles& roles)
{
    std::ostringstream text;
    text << "Failed to fulfill roles: " << roles;
    return text.str();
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
            logCreationFailure(failure.what());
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
    LOG_DEBUG("Attempting to use capturer : " << name);
    for (int attempt = 0; attempt < kCapturerAttempts; ++attempt) {
        try {
            return m_factory->createCapturer(id, config);
        } catch (const CapturerAccessDeniedException& denied) {
            if (debugLogging()) {
                if (const unsigned long count = limiter().record())
                    LOG_DEBUG("Access is currently denied to use the capturer, retrying... Message: "
                              << denied.what() << " [" << count << "]");
            }
            std::this_thread::sleep_for(m_accessRetryDelay);
        } catch (const std::exception& error) {
            LOG_DEBUG("Failed to create capturer " << name << " reason: " << error.what());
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

IScreenCapturerPtr VideoComponentBuilder::getBestCapturerForEncoder(const IScreenEncoderPtr& encoder) const
{
    if (!encoder)
        fail("VideoComponentBuilder::getBestCapturerForEncoder", "Invalid encoder supplied.");
    const EncoderConfig& from = encoder->getConfig();
    CapturerConfig config;
    config.id = from.sourceId;
    config.formats = encoder->inputFormats();
    config.hardwareDevice = from.hardwareDevice;
    config.properties = from.properties;
    config.statistics = from.statistics;
    return getBestCapturer(config);
}

IScreenEncoderPtr VideoComponentBuilder::getBestEncoderForCapturer(const IScreenCapturerPtr& capturer,
                                                                   const CodecInformation& codec,
                                                                   ProcessingMode mode) const
{
    if (!capturer)
        fail("VideoComponentBuilder::getBestEncoderForCapturer", "Invalid capturer supplied.");
    const CapturerConfig& from = capturer->getConfig();
    EncoderConfig config;
    config.codec = codec;
    config.mode = mode;
    config.sourceId = from.id;
    config.hardwareDevice = capturer->getHardwareDevice();
    config.properties = from.properties;
    config.statistics = from.statistics;
    config.inputFormat = capturer->getOutputFormat();
    return getBestEncoder(config);
}

std::pair<IScreenCapturerPtr, IScreenEncoderPtr>
VideoComponentBuilder::getOptimumPair(const CodecInformation& codec, unsigned int sourceId,
                                      const std::shared_ptr<Utilities::IProperties>& properties,
                                      std::shared_ptr<Utilities::Statistics> statistics) const
{
    EncoderConfig config;
    config.codec = codec;
    config.mode = ProcessingMode::Unspecified;
    config.sourceId = sourceId;
    config.properties = properties;
    config.statistics = std::move(statistics);
    config.inputFormat = MediaInfo(PixelLayout::Any, ComponentBits::Any, MediaId::Any);
    IScreenEncoderPtr encoder = getBestEncoder(config);
    IScreenCapturerPtr capturer = getBestCapturerForEncoder(encoder);
    return {std::move(capturer), std::move(encoder)};
}

std::vector<ImageProcessorPtr> VideoComponentBuilder::fillImageProcessorRoles(ImageProcessorConfig config,
                                                                              ImageProcessorRoles roles,
                                                                              IPSourceInfo source) const
{
    const auto all = m_info->getAllMetaData<ImageProcessorMetaData>(VideoComponentInfo::Component::ImageProcessor);
    if (all.empty() && !empty(roles))
        fail("VideoComponentBuilder::fillImageProcessorRoles", "No installed processors to fulfill roles");
    const auto segments = segmentImageProcessorRoles(roles, all);
    const auto matches = findImageProcessorsForRoles(config, segments);
    return createImageProcessors(matches, config, std::move(source));
}

bool VideoComponentBuilder::areMultipleModifiersInstalled(
    const std::vector<std::shared_ptr<ImageProcessorMetaData>>& all) const
{
    int modifiers = 0;
    for (const auto& meta : all) {
        if (meta->roles().contains(ImageProcessorRole::Modify) && meta->isSupported(nullptr) && ++modifiers >= 2)
            return true;
    }
    return false;
}

std::vector<ImageProcessorRoles>
VideoComponentBuilder::segmentImageProcessorRoles(ImageProcessorRoles roles,
                                                  std::vector<std::shared_ptr<ImageProcessorMetaData>> all) const
{
    std::vector<ImageProcessorRoles> segments;
    // Each modifier must see the frame before it is compared, so differencing goes last with them.
    if (roles.contains(ImageProcessorRole::Modify) && areMultipleModifiersInstalled(all)) {
        if (roles.contains(ImageProcessorRole::Differ))
            segments.insert(segments.begin(), ImageProcessorRoles{ImageProcessorRole::Differ});
        segments.insert(segments.begin(), ImageProcessorRoles{ImageProcessorRole::Modify});
        roles = without(roles, ImageProcessorRoles{ImageProcessorRole::Modify, ImageProcessorRole::Differ});
    }
    if (!empty(roles))
        segments.insert(segments.begin(), roles);
    return segments;
}

std::vector<std::pair<ImageProcessorRoles, std::vector<unsigned int>>>
VideoComponentBuilder::findImageProcessorsForRoles(const ImageProcessorConfig& config,
                                                   std::vector<ImageProcessorRoles> segments) const
{
    std::vector<std::pair<ImageProcessorRoles, std::vector<unsigned int>>> matches;
    const std::vector<ImageProcessorRole> allRoles = Cxx::getParser<ImageProcessorRole>().getAllEnums();
    // From the last segment back, each match going in front, so the list ends in segment order.
    for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment) {
        ImageProcessorRoles remaining = *segment;
        while (!empty(remaining)) {
            ImageProcessorRoles attempt = remaining;
            std::size_t dropped = 0;
            for (;;) {
                ImageProcessorConfig query = config;
                query.roles = attempt;
                std::vector<unsigned int> candidates = m_info->getImageProcessorList(query);
                if (!candidates.empty()) {
                    matches.insert(matches.begin(), {attempt, std::move(candidates)});
                    remaining = without(remaining, attempt);
                    break;
                }
                if (++dropped >= allRoles.size())
                    throw Utilities::Exception("No more roles to remove, there is no processor to do this thing");
                attempt = without(attempt, allRoles[dropped - 1]);
                if (empty(attempt))
                    throw Utilities::Exception("Failed to find any image processors to fulfill the current roles");
            }
        }
    }
    return matches;
}

std::vector<ImageProcessorPtr> VideoComponentBuilder::createImageProcessors(
    const std::vector<std::pair<ImageProcessorRoles, std::vector<unsigned int>>>& matches,
    const ImageProcessorConfig& config, IPSourceInfo source) const
{
    std::vector<ImageProcessorPtr> chain;
    for (const auto& [roles, candidates] : matches) {
        ImageProcessorConfig wanted = config;
        wanted.roles = roles;
        // Every modifier gets its turn; any other role needs one processor only.
        const bool everyCandidate = roles.size() == 1 && roles.contains(ImageProcessorRole::Modify);
        bool created = false;
        for (unsigned int id : candidates) {
            try {
                ImageProcessorPtr processor = m_factory->createImageProcessor(id, wanted, source);
                if (!processor) {
                    // Nothing to take the next source from: as good as a failed creation.
                    logCreationFailure("Unable to create image processor: " +
                                       m_info->getComponentName(VideoComponentInfo::Component::ImageProcessor, id) +
                                       " created nothing");
                    continue;
                }
                source = processor->getOutputInfo();
                chain.push_back(std::move(processor));
                created = true;
            } catch (const std::exception& failure) {
                logCreationFailure(std::string("Unable to create image processor: ") + failure.what());
                continue;
            }
            if (!everyCandidate)
                break;
        }
        if (!created)
            throw Utilities::Exception(unfulfilled(roles));
    }
    return chain;
}

namespace Cxx {

std::ostream& operator<<(std::ostream& out, const EnumOptions<ImageProcessorRole>& roles)
{
    out << "[";
    for (ImageProcessorRole role : roles.values())
        out << getParser<ImageProcessorRole>().toString(role) << "|";
    return out << "]";
}

} // namespace Cxx
