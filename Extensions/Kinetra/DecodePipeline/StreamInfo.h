#pragma once

#include "Extensions/Kinetra/VideoComponents/CodecInformation.h"
#include "utilities/Rendering/ICompositor.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// How a VideoStream stream is encoded (the configuration of one encode pipeline).
struct StreamEncodeConfiguration {
    std::vector<CodecInformation> codecs;
    // The first flag is the wire's spare flag; the last says whether the sender's image processing
    // changed the orientation of the frames, which the decode path requires. The middle two are
    // not carried by the VideoStream protocol.
    std::array<bool, 4> flags{};
    std::map<std::string, std::string> options;
    // ProcessingMode of the encoder: 0 unspecified, 1 CPU, 2 GPU.
    std::int32_t processingMode = 0;
    // The sender's frame pacing: 1 pull, 3 hybrid, any other value push.
    std::int32_t sourceControllerMode = 0;
};

// The component framework's name for the same record.
using PipelineConfiguration = StreamEncodeConfiguration;

// One VideoStream stream: the source it shows, the size of its encoded frames and how it is
// encoded. A plain value.
struct StreamInfo {
    SourceInfo source;
    StreamEncodeConfiguration encode;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
