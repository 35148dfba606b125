#pragma once

#include "CodecInformation.h"
#include "ProductionSync.h"
#include "StreamTypes.h"
#include "VideoComponentsFwd.h"

#include "utilities/Geometry/Geometry.h"
#include "utilities/Rendering/ICompositor.h"
#include "video/Frames/FrameInfo.h"
#include "video/Frames/MediaInfo.h"
#include "video/Frames/VideoFrameFwd.h"

#include <cstdint>
#include <memory>
#include <vector>

class IDecodedPictureAccount;
class UnitBytesBudget;

namespace Utilities {
class IProperties;
class Statistics;
} // namespace Utilities

// The records handed to a component when it is built. Plain values; the member order of each is
// part of the plug-in contract. The shared references (device, properties, statistics) are shared
// by every copy, never cloned.

// What a decoder is built for: filled by the stream protocol clients and the decode pipeline.
struct DecoderConfig {
    DecoderConfig() = default;
    // Codec, source, size and wanted formats are copied by value; device and properties are
    // shared with the original.
    DecoderConfig(const DecoderConfig& other);
    DecoderConfig(DecoderConfig&&) = default;
    DecoderConfig& operator=(const DecoderConfig&) = default;
    DecoderConfig& operator=(DecoderConfig&&) = default;

    CodecInformation codec;
    // The compositor's scene source the decoder feeds.
    SourceInfo source;
    // The source's size in pixels.
    Utilities::Geometry::SizeT<std::uint32_t> size;
    IHardwareDevicePtr hardwareDevice;
    // What the compositor takes for the source; the decoder must deliver one of them.
    std::vector<MediaInfo> outputFormats;
    std::shared_ptr<Utilities::IProperties> properties;
    // The connection's account of the bytes its units hold before they are decoded, shared with
    // every pipeline of the connection; empty, the decoder holds its units to its own limits alone.
    std::shared_ptr<UnitBytesBudget> unitBytes;
    // The account the decoder's pictures are held to where it allocates them, shared with the
    // decoder's buffers; empty, its pictures are bounded by their size alone.
    std::shared_ptr<IDecodedPictureAccount> pictures;
};

// What an encoder is built for (sending side).
struct EncoderConfig {
    CodecInformation codec;
    ProcessingMode mode = ProcessingMode::Unspecified;
    // The capture source's id, from the capturer's configuration.
    std::uint32_t sourceId = 0;
    IHardwareDevicePtr hardwareDevice;
    std::shared_ptr<Utilities::IProperties> properties;
    // The node under which the encoder keeps its statistics.
    std::shared_ptr<Utilities::Statistics> statistics;
    MediaInfo inputFormat;
};

// What an image processor is built for (sending side). The framework reads roles and inputFormat;
// the capture pipeline fills and reads the rest.
struct ImageProcessorConfig {
    ImageProcessorRoles roles;
    StreamResolution resolution = StreamResolution::SR_Source;
    StreamAspectRatio aspectRatio = StreamAspectRatio::SA_Source;
    // Block size in pixels; the processor stack uses 16.
    std::int32_t blockSize = 16;
    MediaInfo inputFormat;
    std::uint32_t processingMode = 0;
    std::shared_ptr<Utilities::Statistics> statistics;
    std::shared_ptr<Utilities::IProperties> properties;
};

// What a screen capturer is built for (sending side; capturers come from plug-ins only).
struct CapturerConfig {
    // All ones until a capture source is chosen.
    std::uint32_t id = 0xFFFFFFFFu;
    // The formats the caller can take; empty by default.
    std::vector<MediaInfo> formats;
    IHardwareDevicePtr hardwareDevice;
    std::shared_ptr<Utilities::IProperties> properties;
    std::shared_ptr<Utilities::Statistics> statistics;
    // Keeps the captures of several displays in step; the source manager supplies one per layout,
    // and a configuration of its own has one for itself alone.
    std::shared_ptr<ProductionSync> productionSync = std::make_shared<ProductionSync>(1);
};

// The frames an image processor receives: their description and the device that holds them.
struct IPSourceInfo {
    FrameInfo frameInfo;
    IHardwareDevicePtr hardwareDevice;
};
