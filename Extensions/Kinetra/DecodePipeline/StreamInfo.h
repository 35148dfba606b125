#pragma once

#include "Extensions/Kinetra/VideoComponents/CodecInformation.h"
#include "utilities/Rendering/ICompositor.h"

#include <array>
#include <map>
#include <string>
#include <vector>

// How a VideoStream stream is encoded, as far as the receiving side reads it.
struct StreamEncodeConfiguration {
    std::vector<CodecInformation> codecs;
    // The last flag says whether the stream is meant for this decode path.
    std::array<bool, 4> flags{};
    std::map<std::string, std::string> options;
};

// One VideoStream stream: the source it shows and how it is encoded. A plain value.
struct StreamInfo {
    SourceInfo source;
    StreamEncodeConfiguration encode;
};
