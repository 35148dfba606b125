#include "PipelineControl.h"

#include "VideoStreamTranslations.h"

#include "Extensions/Kinetra/Pipeline/VideoPipelineBuilder.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentInfo.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Properties/IProperties.h"
#include "core/LegacyProtocol/ImageCodec.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <cstdint>
#include <limits>

namespace {

const char kH264Enabled[] = "ImageCodec.IsH264Enabled";
const char kPreferredCodecOrder[] = "Legacy.Video.DisplayStream.PreferredCodecOrder";

// The codec data the receiver wishes for H.264: 4:2:0, 8 bits, lossy.
VideoStream::CodecData h264Codec()
{
    return VideoStream::CodecData(0, "H264", static_cast<Ice::Int>(ChromaSampling::Chroma_420),
                                  static_cast<Ice::Int>(ComponentBits::Bits_8), false);
}

VideoStream::EncodeConfiguration wish(const VideoStream::CodecData& codec, Ice::Byte sourceControllerMode)
{
    VideoStream::EncodeConfiguration configuration;
    configuration.codecs.push_back(codec);
    configuration.spareFlag = false;
    configuration.processingMode = static_cast<Ice::Byte>(ProcessingMode::Unspecified);
    configuration.sourceControllerMode = sourceControllerMode;
    // The receiver asks for frames as the sender captures them.
    configuration.rotated = false;
    return configuration;
}

// The same number of codecs, every wished property name present, every wished codec among the
// offered ones; nothing else is compared.
bool matches(const VideoStream::EncodeConfiguration& offered, const VideoStream::EncodeConfiguration& wished)
{
    if (offered.codecs.size() != wished.codecs.size()) {
        return false;
    }
    for (const auto& property : wished.properties) {
        if (offered.properties.count(property.first) == 0) {
            return false;
        }
    }
    for (const auto& codec : wished.codecs) {
        bool found = false;
        for (const auto& candidate : offered.codecs) {
            found = found || candidate == codec;
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

} // namespace

PipelineControl::PipelineControl(IConnection* connection, std::string ownerId)
    : m_connection(connection), m_ownerId(std::move(ownerId))
{
}

void PipelineControl::enable(std::shared_ptr<IVideoStreamInterfaceProxy> interface)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_interface = std::dynamic_pointer_cast<PipelineControlProxy>(interface);
    }
    m_enabled = true;
}

void PipelineControl::disable()
{
    m_enabled = false;
}

bool PipelineControl::isEnabled() const
{
    return m_enabled;
}

std::string PipelineControl::id() const
{
    return "PipelineControl";
}

std::shared_ptr<PipelineControlProxy> PipelineControl::interface() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_interface;
}

ChosenConfiguration PipelineControl::setup()
{
    const std::shared_ptr<PipelineControlProxy> control = interface();
    if (!control) {
        throw Utilities::Exception("PipelineControl::setup - No pipeline control interface offered");
    }
    const std::vector<VideoStream::EncodeConfiguration> wished = preferredConfiguration();
    const VideoStream::EncodeConfigurationSeq configurations(wished.begin(), wished.end());
    return ChosenConfiguration("Default", control->createEncodePipeline("Default", configurations));
}

ChosenConfiguration PipelineControl::pickConfiguration(DomainPipelineConfigurations configurations)
{
    auto chosen = scanForPreferred(configurations);
    if (chosen == configurations.end()) {
        chosen = scanForSupported(configurations);
    }
    if (chosen == configurations.end()) {
        throw Utilities::Exception(
            "PipelineControl::pickConfiguration - No valid configurations and not allowed to create one");
    }
    return ChosenConfiguration(chosen->first, chosen->second);
}

void PipelineControl::updateView(std::string, DomainPipelineConfiguration) {}

void PipelineControl::updateView(std::string) {}

std::vector<VideoStream::EncodeConfiguration> PipelineControl::preferredConfiguration()
{
    std::vector<VideoStream::EncodeConfiguration> wished;
    if (isAVCConnection()) {
        wished.push_back(wish(h264Codec(), 2));
    }
    wished.push_back(wish(pickLegacyCodec(), 1));
    return wished;
}

DomainPipelineConfigurations::const_iterator
PipelineControl::scanForPreferred(const DomainPipelineConfigurations& configurations)
{
    const std::vector<VideoStream::EncodeConfiguration> wished = preferredConfiguration();
    // The walk over names is the outer one: the first name that matches any wish wins.
    for (auto entry = configurations.begin(); entry != configurations.end(); ++entry) {
        for (const auto& configuration : wished) {
            if (matches(entry->second.info.configuration, configuration)) {
                return entry;
            }
        }
    }
    return configurations.end();
}

DomainPipelineConfigurations::const_iterator
PipelineControl::scanForSupported(const DomainPipelineConfigurations& configurations)
{
    VideoPipelineBuilder builder;
    for (auto entry = configurations.begin(); entry != configurations.end(); ++entry) {
        if (builder.supportsDecodeConfig(VideoStreamTranslations::translate(entry->second.info))) {
            return entry;
        }
    }
    return configurations.end();
}

bool PipelineControl::isAVCConnection()
{
    const std::shared_ptr<Utilities::IProperties> properties = m_connection ? m_connection->properties() : nullptr;
    if (!properties) {
        return false;
    }
    bool enabled = false;
    Cxx::Internal::fromString<bool>()(enabled, properties->getPropertyValue(kH264Enabled));
    return enabled && avcPossible();
}

bool PipelineControl::avcPossible()
{
    const CodecInformation h264 = VideoStreamTranslations::translate(h264Codec());
    return VideoComponents::createInfo()->getCodecId(h264) != std::numeric_limits<std::uint64_t>::max();
}

VideoStream::CodecData PipelineControl::pickLegacyCodec()
{
    LegacyProtocol::ImageCodec codec = LegacyProtocol::ImageCodec::Tavix3;
    const std::shared_ptr<Utilities::IProperties> properties = m_connection ? m_connection->properties() : nullptr;
    if (properties) {
        const auto& known = Cxx::getParser<LegacyProtocol::ImageCodec>().getMap();
        bool chosen = false;
        for (const std::string& name : Cxx::split(properties->getPropertyValue(kPreferredCodecOrder), " ")) {
            if (chosen || name.empty()) {
                continue;
            }
            for (const auto& entry : known) {
                if (entry.second == name) {
                    codec = static_cast<LegacyProtocol::ImageCodec>(entry.first);
                    chosen = true;
                }
            }
            if (!chosen) {
                LOG_WARN(kPreferredCodecOrder << ": '" << name
                                              << "' is not one of RAW, Tavix2, Tavix3, JPEGLS1; skipped");
            }
        }
    }
    const bool lossless = codec == LegacyProtocol::ImageCodec::RAW || codec == LegacyProtocol::ImageCodec::JPEGLS1;
    return VideoStream::CodecData(0, Cxx::getParser<LegacyProtocol::ImageCodec>().toString(codec),
                                  static_cast<Ice::Int>(ChromaSampling::Chroma_444),
                                  static_cast<Ice::Int>(ComponentBits::Bits_8), lossless);
}
