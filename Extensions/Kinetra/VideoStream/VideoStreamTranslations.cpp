/*
 * Converts between the Ice wire structures and the receiver's domain structures, with the overload
 * picked by argument type. Composite types are built from the smaller overloads: a stream from its
 * source and encode configuration, a source from its rectangle. The to_hash functions nest in the
 * same way, down to a single codec. The functions keep no state between calls. The comparison
 * operators at the end work on the wire types.
 */
#include "VideoStreamTranslations.h"

#include "HashCombine.h"

#include "Extensions/Kinetra/VideoComponents/VideoComponentInfo.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"

#include <algorithm>
#include <limits>

namespace {

// A sender's position and extent are each within int, their sum or difference need not be: the
// edge is held at the end of the range instead of overflowing.
int saturated(std::int64_t value)
{
    // The clamp works on 64 bits and narrows afterwards: 3000000000 becomes 2147483647, and
    // -3000000000 becomes -2147483648.
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

namespace VideoStreamTranslations {

CodecInformation translate(const VideoStream::CodecData& codec)
{
    CodecInformation result;
    result.name = codec.name;
    // The wire id is signed and the domain value unsigned; the reverse overload casts back, so an
    // id survives the round trip.
    result.extra = static_cast<std::uint64_t>(codec.id);
    result.bits = static_cast<ComponentBits>(codec.componentBits);
    result.chroma = static_cast<ChromaSampling>(codec.chromaSampling);
    result.lossless = codec.lossless;
    return result;
}

VideoStream::CodecData translate(const CodecInformation& codec)
{
    // The arguments are positional, with chroma before bits. Both are Ice::Int, so swapping them
    // would still compile.
    return VideoStream::CodecData(static_cast<Ice::Long>(codec.extra), codec.name, static_cast<Ice::Int>(codec.chroma),
                                  static_cast<Ice::Int>(codec.bits), codec.lossless);
}

std::vector<CodecInformation> translate(const VideoStream::CodecDataSeq& codecs)
{
    std::vector<CodecInformation> result;
    result.reserve(codecs.size());
    for (const auto& codec : codecs) {
        // Order and duplicates are kept: each codec has the same position on both sides.
        result.push_back(translate(codec));
    }
    return result;
}

VideoStream::CodecDataSeq translate(const std::vector<CodecInformation>& codecs)
{
    VideoStream::CodecDataSeq result;
    result.reserve(codecs.size());
    for (const auto& codec : codecs) {
        result.push_back(translate(codec));
    }
    return result;
}

// The domain rectangle stores edges, the wire a position and an extent. The subtraction is widened
// to 64 bits first: left -2000000000 and right 2000000000 give 4000000000, which is held at
// 2147483647.
VideoStream::Geo translate(const Utilities::Geometry::RectangleT<int>& rectangle)
{
    VideoStream::Geo geometry;
    geometry.position = VideoStream::Point(rectangle.left, rectangle.top);
    geometry.size = VideoStream::Size(saturated(std::int64_t(rectangle.right) - rectangle.left),
                                      saturated(std::int64_t(rectangle.bottom) - rectangle.top));
    return geometry;
}

// The inverse turns an extent into an edge: x 10 with width 1920 gives right 1930. With x
// 2147483000 and width 1000 the sum passes the int range, and right is held at 2147483647.
Utilities::Geometry::RectangleT<int> translate(const VideoStream::Geo& geometry)
{
    const VideoStream::Point& position = geometry.position;
    return Utilities::Geometry::RectangleT<int>{position.x, position.y,
                                                saturated(std::int64_t(position.x) + geometry.size.width),
                                                saturated(std::int64_t(position.y) + geometry.size.height)};
}

// These are plain casts without saturation: a width of 3000000000 travels as -1294967296, and the
// reverse overload makes it 3000000000 again.
VideoStream::Size translate(const Utilities::Geometry::SizeT<unsigned int>& size)
{
    return VideoStream::Size(static_cast<Ice::Int>(size.width), static_cast<Ice::Int>(size.height));
}

Utilities::Geometry::SizeT<unsigned int> translate(const VideoStream::Size& size)
{
    return Utilities::Geometry::SizeT<unsigned int>{static_cast<unsigned int>(size.width),
                                                    static_cast<unsigned int>(size.height)};
}

VideoStream::Point translate(const Utilities::Geometry::PointT<int>& point)
{
    return VideoStream::Point(point.x, point.y);
}

VideoStream::SourceInfo translate(const SourceInfo& source)
{
    VideoStream::SourceInfo result;
    // The wire has one byte for the id, so only the low eight bits are sent: 258 would go out as
    // 2. The orientation below is cut in the same way.
    result.id = static_cast<Ice::Byte>(source.id & 0xFFu);
    result.name = source.name;
    result.geometry = translate(source.rect);
    result.flag = source.primary;
    result.orientation = static_cast<Ice::Byte>(static_cast<std::uint32_t>(source.orientation) & 0xFFu);
    result.dpi = source.dpi;
    result.properties = source.properties;
    return result;
}

SourceInfo translate(const VideoStream::SourceInfo& source)
{
    SourceInfo result;
    result.id = source.id;
    result.rect = translate(source.geometry);
    result.orientation = static_cast<FrameOrientation>(source.orientation);
    result.primary = source.flag;
    result.dpi = source.dpi;
    result.name = source.name;
    result.properties = source.properties;
    return result;
}

VideoStream::EncodeConfiguration translate(const PipelineConfiguration& configuration)
{
    VideoStream::EncodeConfiguration result;
    result.codecs = translate(configuration.codecs);
    // The first and last elements of flags carry spareFlag and rotated. The reverse overload must
    // use the same ends; anything between them is not sent.
    result.spareFlag = configuration.flags.front();
    // Modes are cut to one byte: values up to 255 survive the round trip, while 256 would arrive
    // as 0.
    result.processingMode = static_cast<Ice::Byte>(static_cast<std::uint32_t>(configuration.processingMode) & 0xFFu);
    result.sourceControllerMode =
        static_cast<Ice::Byte>(static_cast<std::uint32_t>(configuration.sourceControllerMode) & 0xFFu);
    result.rotated = configuration.flags.back();
    result.properties = configuration.options;
    return result;
}

PipelineConfiguration translate(const VideoStream::EncodeConfiguration& configuration)
{
    PipelineConfiguration result;
    result.codecs = translate(configuration.codecs);
    // This writes into a freshly constructed configuration, so flags must already have its
    // elements then; front and back do not create any.
    result.flags.front() = configuration.spareFlag;
    result.processingMode = configuration.processingMode;
    result.sourceControllerMode = configuration.sourceControllerMode;
    result.flags.back() = configuration.rotated;
    result.options = configuration.properties;
    return result;
}

std::vector<PipelineConfiguration> translate(const VideoStream::EncodeConfigurationSeq& configurations)
{
    std::vector<PipelineConfiguration> result;
    result.reserve(configurations.size());
    for (const auto& configuration : configurations) {
        result.push_back(translate(configuration));
    }
    return result;
}

VideoStream::StreamInfo translate(const StreamInfo& stream)
{
    VideoStream::StreamInfo result;
    result.source = translate(stream.source);
    result.size = VideoStream::Size(stream.width, stream.height);
    result.configuration = translate(stream.encode);
    return result;
}

StreamInfo translate(const VideoStream::StreamInfo& stream)
{
    StreamInfo result;
    result.source = translate(stream.source);
    result.width = stream.size.width;
    result.height = stream.size.height;
    result.encode = translate(stream.configuration);
    return result;
}

ExperienceConfiguration translate(const VideoStream::ExperienceConfiguration& configuration)
{
    auto limits = [](const VideoStream::Limits& wire) {
        return ExperienceConfiguration::Limits{static_cast<std::uint32_t>(wire.lower),
                                               static_cast<std::uint32_t>(wire.upper)};
    };
    ExperienceConfiguration result;
    // automation and closingValue do not come from the wire: each configuration translated here
    // gets false and 30.
    result.automation = false;
    result.rotate = configuration.rotate;
    result.bandwidth = static_cast<std::uint32_t>(configuration.bandwidth);
    result.updateRate = static_cast<std::uint32_t>(configuration.updateRate);
    result.quality = limits(configuration.quality);
    result.second = limits(configuration.secondLimits);
    result.resize = limits(configuration.resizeLimits);
    result.fourth = limits(configuration.fourthLimits);
    result.closingValue = 30;
    return result;
}

// This is not the inverse of the overload above: the state carries the update rate and the lower
// limit of each range. A quality range of 20 to 80 is sent as 20, and rotate, bandwidth and the
// upper limits are left out.
VideoStream::ExperienceState translate(const ExperienceConfiguration& configuration)
{
    VideoStream::ExperienceState state;
    state.updateRate = static_cast<Ice::Int>(configuration.updateRate);
    state.quality = static_cast<Ice::Int>(configuration.quality.lower);
    state.resizeLower = static_cast<Ice::Int>(configuration.resize.lower);
    state.fourthLower = static_cast<Ice::Int>(configuration.fourth.lower);
    state.secondLower = static_cast<Ice::Int>(configuration.second.lower);
    return state;
}

// Filters as well as converts: ids that the component info names "Unknown" are dropped, so the
// result may be shorter than the input, or empty. The remaining ids keep their order.
std::vector<std::uint64_t> translate(const VideoStream::CodecIdSeq& codecs)
{
    // One info object serves the whole sequence, so it is created before the loop.
    const std::shared_ptr<VideoComponentInfo> info = VideoComponents::createInfo();
    std::vector<std::uint64_t> known;
    for (const auto& codec : codecs) {
        const auto id = static_cast<std::uint64_t>(codec.id);
        if (info->getCodecName(id) != "Unknown") {
            known.push_back(id);
        }
    }
    return known;
}

VideoStream::CursorShape translate(const Receiver::CursorShapeData& shape)
{
    VideoStream::CursorShape result;
    result.size = VideoStream::Size(shape.width, shape.height);
    result.hotSpot = VideoStream::Point(shape.hotSpot.x, shape.hotSpot.y);
    result.tag = shape.trailing;
    return result;
}

// The codec id is not part of the hash; two entries differing only in id give the same string.
std::string to_hash(const VideoStream::CodecData& codec)
{
    return Cxx::hash_combine_str(codec.componentBits, codec.chromaSampling, codec.name, codec.lossless);
}

std::string to_hash(const VideoStream::CodecDataSeq& codecs)
{
    // Each codec is reduced to its own hash string, which is hashed again and folded into the
    // seed. An empty sequence leaves the seed at 0 and returns "0".
    std::uint64_t seed = 0;
    for (const auto& codec : codecs) {
        Cxx::hashCombine(seed, Cxx::Internal::hashValue(to_hash(codec)));
    }
    return std::to_string(seed);
}

std::string to_hash(const VideoStream::StringMap& properties)
{
    // As with codecs, an empty map returns "0".
    std::uint64_t seed = 0;
    for (const auto& entry : properties) {
        Cxx::hashCombine(seed, Cxx::Internal::hashValue(entry.second));
    }
    return std::to_string(seed);
}

std::string to_hash(VideoStream::EncodeConfiguration configuration)
{
    return Cxx::hash_combine_str(to_hash(configuration.codecs), configuration.spareFlag, configuration.processingMode,
                                 configuration.sourceControllerMode, to_hash(configuration.properties));
}

// Uses the same codec and property hashes as the overload above, but without flags and modes, so
// the two overloads give different kinds of key and should not be compared with each other.
std::string to_hash(const VideoStream::CodecDataSeq& codecs, const VideoStream::StringMap& properties)
{
    return Cxx::hash_combine_str(to_hash(codecs), to_hash(properties));
}

} // namespace VideoStreamTranslations

namespace VideoStream {

// Defined in the namespace of the wire types so that argument-dependent lookup finds it from other
// namespaces. It is stricter than to_hash, which leaves out rotated: equal hashes do not prove
// equal configurations.
bool operator==(const EncodeConfiguration& a, const EncodeConfiguration& b)
{
    return a.codecs == b.codecs && a.spareFlag == b.spareFlag && a.processingMode == b.processingMode &&
           a.sourceControllerMode == b.sourceControllerMode && a.rotated == b.rotated && a.properties == b.properties;
}

bool operator!=(const EncodeConfiguration& a, const EncodeConfiguration& b)
{
    return !(a == b);
}

// The source is not compared: streams of two different sources are equal when size and
// configuration match. The address test only spares an object the size comparison with itself.
bool operator==(const StreamInfo& a, const StreamInfo& b)
{
    if (&a != &b && a.size != b.size) {
        return false;
    }
    return a.configuration == b.configuration;
}

bool operator!=(const StreamInfo& a, const StreamInfo& b)
{
    return !(a == b);
}

} // namespace VideoStream
