#pragma once

#include "CapturerMetaData.h"
#include "ComponentConfigs.h"
#include "DecoderMetaData.h"
#include "EncoderMetaData.h"
#include "IVideoComponentRegistry.h"
#include "ImageProcessorMetaData.h"
#include "VideoComponentsFwd.h"

#include "Properties/PropertyInfo.h"
#include "utilities/Exception.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using DecoderList = std::vector<unsigned int>;
using EncoderList = std::vector<unsigned int>;

// Answers what the rest of the library asks about the registered components: which fit a
// configuration, in the order to try them (highest speed first, registry id order within one
// speed); which ids, names and descriptions exist; which codecs are known and under which id; and
// which properties the components want. Never changes the registry.
//
// Threads: any; no lock (the registry is only read once the component system is initialised).
// Errors are Utilities::Exception; codec lookups never throw.
class VideoComponentInfo {
public:
    enum class Component : std::int32_t { Capturer = 0, Encoder = 1, Decoder = 2, ImageProcessor = 3 };

    // Throws "VideoComponentInfo::VideoComponentInfo - Invalid video component factory provided."
    // or, after that test, "... - Invalid Video Component Registry provided.".
    VideoComponentInfo(IVideoComponentRegistryPtr registry, std::shared_ptr<VideoComponentFactory> factory);

    std::vector<unsigned int> getCapturerList(const CapturerConfig& config) const;
    // The decoders that pass the support check; each one left out is logged at INFO with its reason.
    DecoderList getDecoderList(const DecoderConfig& config) const;
    EncoderList getEncoderList(const EncoderConfig& config) const;
    std::vector<unsigned int> getImageProcessorList(const ImageProcessorConfig& config) const;
    // A kind outside the enum throws "Unknown Component".
    std::vector<unsigned int> getInstalledComponentIds(Component kind) const;
    std::string getComponentName(Component kind, unsigned int id) const;
    // The first id whose name has exactly these bytes.
    unsigned int getComponentId(Component kind, const std::string& name) const;
    std::shared_ptr<MetaData> getMetaData(Component kind, unsigned int id) const;
    template <typename T> std::vector<std::shared_ptr<T>> getAllMetaData(Component kind) const;
    // Capturers, encoders, decoders, image processors, each in id order; duplicates kept.
    std::vector<PropertyInfo> getAllProperties() const;
    // "Video.Capturers.Reliable" of the host's property system, else "NullCapturer".
    std::string getReliableCapturer() const;

    std::vector<std::uint64_t> getCodecList() const;
    // The codec's key when the registry holds it, else all bits set.
    std::uint64_t getCodecId(const CodecInformation& codec) const;
    // "Unknown" for an id the registry lacks.
    std::string getCodecName(std::uint64_t id) const;
    // An empty description for an id the registry lacks.
    CodecInformation getCodecInfo(std::uint64_t id) const;
    // Names of the stored codecs that match depth, sampling and flag (Any on either side).
    std::set<std::string> getCodecNames(ComponentBits bits, ChromaSampling chroma, bool lossless) const;
    // Names the decoders state for depth, sampling and flag (Any counts on the decoder's side only).
    std::set<std::string> getDecoderCodecs(ComponentBits bits, ChromaSampling chroma, bool lossless) const;
    // Whether some format of the first list and some of the second are optionally equal.
    bool acceptsFormat(const std::vector<MediaInfo>& first, const std::vector<MediaInfo>& second) const;

    std::shared_ptr<VideoComponentFactory> factory() const { return m_factory; }

private:
    template <typename Map> std::vector<unsigned int> getComponentIds(const Map& map) const;
    template <typename Map> typename Map::mapped_type getMetaData(const Map& map, unsigned int id) const;
    template <typename Map> unsigned int getComponentId(const Map& map, const std::string& name) const;
    // Drops the ids not supported on the system (none without a system interface) and orders the
    // rest by falling speed, keeping the given order within one speed.
    template <typename Map>
    std::vector<unsigned int> orderList(const Map& map, const std::vector<unsigned int>& ids) const;
    // Calls visit with the registry's map of the kind.
    template <typename Visit> auto withMap(Component kind, Visit&& visit) const;

    IVideoComponentRegistryPtr m_registry;
    std::shared_ptr<VideoComponentFactory> m_factory;
};

template <typename Visit> auto VideoComponentInfo::withMap(Component kind, Visit&& visit) const
{
    switch (kind) {
    case Component::Capturer:
        return visit(m_registry->getRegisteredCapturers());
    case Component::Encoder:
        return visit(m_registry->getRegisteredEncoders());
    case Component::Decoder:
        return visit(m_registry->getRegisteredDecoders());
    case Component::ImageProcessor:
        return visit(m_registry->getRegisteredImageProcessors());
    }
    throw Utilities::Exception("Unknown Component");
}

template <typename T> std::vector<std::shared_ptr<T>> VideoComponentInfo::getAllMetaData(Component kind) const
{
    std::vector<std::shared_ptr<T>> found;
    for (unsigned int id : getInstalledComponentIds(kind)) {
        if (auto typed = std::dynamic_pointer_cast<T>(getMetaData(kind, id)))
            found.push_back(std::move(typed));
    }
    return found;
}
