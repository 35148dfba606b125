#include "VideoComponentInfo.h"

#include "MetadataChecks.h"

#include "Properties/IProperties.h"
#include "receiver/extensions/ISystemInterface.h"
#include "utilities/Log/LogStream.h"

#include <limits>

namespace {

constexpr std::uint64_t kUnknownCodecId = std::numeric_limits<std::uint64_t>::max();

[[noreturn]] void fail(const char* method, const std::string& message)
{
    throw Utilities::Exception(std::string(method) + " - " + message);
}

// Appends the properties of every description of the map, in id order.
template <typename Map> void addProperties(std::vector<PropertyInfo>& list, const Map& map)
{
    for (const auto& entry : map) {
        for (PropertyInfo& property : entry.second->properties())
            list.push_back(std::move(property));
    }
}

// The ids, in map order, of the components that pass the support check; each one left out is
// logged at INFO under the asking method's name with its reason.
template <typename Map, typename Config>
std::vector<unsigned int> keepSupported(const IVideoComponentRegistryPtr& registry, const Map& map,
                                        const Config& config, const char* method)
{
    std::vector<unsigned int> kept;
    for (const auto& entry : map) {
        std::string reason;
        if (checkForSupport(entry.second, registry, config, reason)) {
            kept.push_back(entry.first);
        } else if (g_logger.isEnabled(Utilities::Log::INFO)) {
            Utilities::Log::LogStream line(Utilities::Log::INFO, method);
            line << entry.second->name() << " is not supported. Reason: " << reason;
            line.flush();
        }
    }
    return kept;
}

} // namespace

VideoComponentInfo::VideoComponentInfo(IVideoComponentRegistryPtr registry,
                                       std::shared_ptr<VideoComponentFactory> factory)
    : m_registry(std::move(registry)), m_factory(std::move(factory))
{
    if (!m_factory)
        fail("VideoComponentInfo::VideoComponentInfo", "Invalid video component factory provided.");
    if (!m_registry)
        fail("VideoComponentInfo::VideoComponentInfo", "Invalid Video Component Registry provided.");
}

template <typename Map> std::vector<unsigned int> VideoComponentInfo::getComponentIds(const Map& map) const
{
    std::vector<unsigned int> ids;
    for (const auto& entry : map)
        ids.push_back(entry.first);
    return ids;
}

template <typename Map> typename Map::mapped_type VideoComponentInfo::getMetaData(const Map& map, unsigned int id) const
{
    auto found = map.find(id);
    if (found == map.end())
        fail("VideoComponentInfo::getMetaData", "Unknown component id");
    return found->second;
}

template <typename Map> unsigned int VideoComponentInfo::getComponentId(const Map& map, const std::string& name) const
{
    for (const auto& entry : map) {
        if (entry.second->name() == name)
            return entry.first;
    }
    fail("VideoComponentInfo::getComponentId", "Unknown component name " + name);
}

template <typename Map>
std::vector<unsigned int> VideoComponentInfo::orderList(const Map& map, const std::vector<unsigned int>& ids) const
{
    std::map<Speed, std::vector<unsigned int>, std::greater<Speed>> buckets;
    for (unsigned int id : ids) {
        auto component = getMetaData(map, id);
        ISystemInterface* system = m_registry->getSystemInterface();
        if (system != nullptr && !component->isSupported(system))
            continue;
        buckets[component->speed()].push_back(id);
    }
    std::vector<unsigned int> ordered;
    for (const auto& bucket : buckets)
        ordered.insert(ordered.end(), bucket.second.begin(), bucket.second.end());
    return ordered;
}

std::vector<unsigned int> VideoComponentInfo::getCapturerList(const CapturerConfig& config) const
{
    const auto& capturers = m_registry->getRegisteredCapturers();
    std::vector<unsigned int> kept;
    for (const auto& entry : capturers) {
        if (entry.second->isSupported(m_registry->getSystemInterface()) &&
            entry.second->containsSupportedFormat(config.formats))
            kept.push_back(entry.first);
    }
    return orderList(capturers, kept);
}

DecoderList VideoComponentInfo::getDecoderList(const DecoderConfig& config) const
{
    const auto& decoders = m_registry->getRegisteredDecoders();
    return orderList(decoders, keepSupported(m_registry, decoders, config, "VideoComponentInfo::getDecoderList"));
}

EncoderList VideoComponentInfo::getEncoderList(const EncoderConfig& config) const
{
    const auto& encoders = m_registry->getRegisteredEncoders();
    return orderList(encoders, keepSupported(m_registry, encoders, config, "VideoComponentInfo::getEncoderList"));
}

std::vector<unsigned int> VideoComponentInfo::getImageProcessorList(const ImageProcessorConfig& config) const
{
    const auto& processors = m_registry->getRegisteredImageProcessors();
    std::vector<unsigned int> kept;
    for (const auto& entry : processors) {
        if (entry.second->isSupported(m_registry->getSystemInterface()) &&
            coversWantedFormat(entry.second->supportedInputs(), {config.inputFormat}) &&
            entry.second->supportsRoles(config.roles))
            kept.push_back(entry.first);
    }
    return orderList(processors, kept);
}

std::vector<unsigned int> VideoComponentInfo::getInstalledComponentIds(Component kind) const
{
    return withMap(kind, [this](const auto& map) { return orderList(map, getComponentIds(map)); });
}

std::string VideoComponentInfo::getComponentName(Component kind, unsigned int id) const
{
    return getMetaData(kind, id)->name();
}

unsigned int VideoComponentInfo::getComponentId(Component kind, const std::string& name) const
{
    return withMap(kind, [this, &name](const auto& map) { return getComponentId(map, name); });
}

std::shared_ptr<MetaData> VideoComponentInfo::getMetaData(Component kind, unsigned int id) const
{
    return withMap(kind, [this, id](const auto& map) { return std::shared_ptr<MetaData>(getMetaData(map, id)); });
}

std::vector<PropertyInfo> VideoComponentInfo::getAllProperties() const
{
    std::vector<PropertyInfo> list;
    addProperties(list, m_registry->getRegisteredCapturers());
    addProperties(list, m_registry->getRegisteredEncoders());
    addProperties(list, m_registry->getRegisteredDecoders());
    addProperties(list, m_registry->getRegisteredImageProcessors());
    return list;
}

std::string VideoComponentInfo::getReliableCapturer() const
{
    ISystemInterface* system = m_registry->getSystemInterface();
    if (system != nullptr) {
        if (auto properties = system->properties())
            return properties->get<std::string>("Video.Capturers.Reliable");
    }
    return "NullCapturer";
}

std::vector<std::uint64_t> VideoComponentInfo::getCodecList() const
{
    std::vector<std::uint64_t> ids;
    for (const auto& entry : m_registry->getRegisteredCodecs())
        ids.push_back(entry.first);
    return ids;
}

std::uint64_t VideoComponentInfo::getCodecId(const CodecInformation& codec) const
{
    const std::uint64_t key = codecKey(codec);
    return m_registry->getRegisteredCodecs().count(key) != 0 ? key : kUnknownCodecId;
}

std::string VideoComponentInfo::getCodecName(std::uint64_t id) const
{
    const auto& codecs = m_registry->getRegisteredCodecs();
    auto found = codecs.find(id);
    return found == codecs.end() ? std::string("Unknown") : found->second.name;
}

CodecInformation VideoComponentInfo::getCodecInfo(std::uint64_t id) const
{
    const auto& codecs = m_registry->getRegisteredCodecs();
    auto found = codecs.find(id);
    return found == codecs.end() ? CodecInformation{} : found->second;
}

std::set<std::string> VideoComponentInfo::getCodecNames(ComponentBits bits, ChromaSampling chroma, bool lossless) const
{
    std::set<std::string> names;
    for (const auto& entry : m_registry->getRegisteredCodecs()) {
        const CodecInformation& codec = entry.second;
        if (conditionalEqual(codec, CodecInformation{codec.name, 0, bits, chroma, lossless}))
            names.insert(codec.name);
    }
    return names;
}

std::set<std::string> VideoComponentInfo::getDecoderCodecs(ComponentBits bits, ChromaSampling chroma,
                                                           bool lossless) const
{
    std::set<std::string> names;
    for (const auto& decoder : getAllMetaData<DecoderMetaData>(Component::Decoder)) {
        for (const EncoderOptions& option : decoder->supportedEncodeFormats()) {
            const bool bitsMatch = option.bits.contains(bits) || option.bits.contains(ComponentBits::Any);
            const bool chromaMatch = option.chroma.contains(chroma) || option.chroma.contains(ChromaSampling::Any);
            if (bitsMatch && chromaMatch && option.lossless == lossless)
                names.insert(option.codecs.begin(), option.codecs.end());
        }
    }
    return names;
}

bool VideoComponentInfo::acceptsFormat(const std::vector<MediaInfo>& first, const std::vector<MediaInfo>& second) const
{
    for (const MediaInfo& x : first) {
        for (const MediaInfo& y : second) {
            if (x.optionallyEqual(y))
                return true;
        }
    }
    return false;
}
