#pragma once

#include "ExperienceConfiguration.h"

#include "Extensions/Kinetra/DecodePipeline/StreamInfo.h"
#include "Extensions/Kinetra/VideoComponents/CodecInformation.h"
#include "receiver/display/CursorShapeData.h"
#include "utilities/Geometry/Geometry.h"
#include "utilities/Rendering/ICompositor.h"

#include <CursorSourceIce.h>
#include <ExperienceAutomationIce.h>
#include <VideoStreamSourceIce.h>

#include <cstdint>
#include <string>
#include <vector>

// Field-by-field conversions between the VideoStream wire structures and the extension's domain
// records, both directions, and the hash texts of codec lists, property maps and encode
// configurations. No state; any thread. Nothing here throws of its own; the codec-id list
// translation passes on what the component registry throws.
namespace VideoStreamTranslations {

CodecInformation translate(const VideoStream::CodecData& codec);
VideoStream::CodecData translate(const CodecInformation& codec);
std::vector<CodecInformation> translate(const VideoStream::CodecDataSeq& codecs);
VideoStream::CodecDataSeq translate(const std::vector<CodecInformation>& codecs);

VideoStream::Geo translate(const Utilities::Geometry::RectangleT<int>& rectangle);
Utilities::Geometry::RectangleT<int> translate(const VideoStream::Geo& geometry);
VideoStream::Size translate(const Utilities::Geometry::SizeT<unsigned int>& size);
Utilities::Geometry::SizeT<unsigned int> translate(const VideoStream::Size& size);
VideoStream::Point translate(const Utilities::Geometry::PointT<int>& point);

// The id and orientation keep their low 8 bits on the wire.
VideoStream::SourceInfo translate(const SourceInfo& source);
SourceInfo translate(const VideoStream::SourceInfo& source);

// The processing and source controller modes keep their low 8 bits on the wire.
VideoStream::EncodeConfiguration translate(const PipelineConfiguration& configuration);
PipelineConfiguration translate(const VideoStream::EncodeConfiguration& configuration);
std::vector<PipelineConfiguration> translate(const VideoStream::EncodeConfigurationSeq& configurations);

VideoStream::StreamInfo translate(const StreamInfo& stream);
StreamInfo translate(const VideoStream::StreamInfo& stream);

// The wire has no automation flag or closing value: they come out false and 30.
ExperienceConfiguration translate(const VideoStream::ExperienceConfiguration& configuration);
VideoStream::ExperienceState translate(const ExperienceConfiguration& configuration);

// The ids the local component registry knows, in order; the others are left out.
std::vector<std::uint64_t> translate(const VideoStream::CodecIdSeq& codecs);

// The shape's geometry and tag; the planes travel beside it.
VideoStream::CursorShape translate(const Receiver::CursorShapeData& shape);

// Decimal hash texts. A codec's id takes no part (one codec under two ids hashes alike), nor do a
// map's keys or a configuration's rotated flag; an empty list or map gives "0".
std::string to_hash(const VideoStream::CodecData& codec);
std::string to_hash(const VideoStream::CodecDataSeq& codecs);
std::string to_hash(const VideoStream::StringMap& properties);
std::string to_hash(VideoStream::EncodeConfiguration configuration);
std::string to_hash(const VideoStream::CodecDataSeq& codecs, const VideoStream::StringMap& properties);

} // namespace VideoStreamTranslations

namespace VideoStream {

// Codec lists, spare flag, both modes, rotated flag and properties all equal.
bool operator==(const EncodeConfiguration& a, const EncodeConfiguration& b);
bool operator!=(const EncodeConfiguration& a, const EncodeConfiguration& b);

// The same stream: equal frame sizes and encode configurations. The source takes no part, so two
// sources streamed alike compare equal.
bool operator==(const StreamInfo& a, const StreamInfo& b);
bool operator!=(const StreamInfo& a, const StreamInfo& b);

} // namespace VideoStream
