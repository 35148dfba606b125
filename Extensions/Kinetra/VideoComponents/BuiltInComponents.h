#pragma once

#include "VideoComponentsFwd.h"

#include <functional>
#include <memory>
#include <vector>

// The components the library brings itself, per kind in the order that gives them their ids.
// Each entry makes a new description.
struct BuiltInComponents {
    using DecoderMaker = std::function<std::shared_ptr<DecoderMetaData>()>;
    using EncoderMaker = std::function<std::shared_ptr<EncoderMetaData>()>;
    using ImageProcessorMaker = std::function<std::shared_ptr<ImageProcessorMetaData>()>;

    std::vector<DecoderMaker> decoders;
    std::vector<EncoderMaker> encoders;
    std::vector<ImageProcessorMaker> imageProcessors;

    // The library's own set: decoders "TavixDecoders" then "FFMPEGDecoder"; encoder
    // "TavixEncoders"; image processors "Software Resizer", "Software Rotator", "Software
    // Differencer", "Software Redundilator". The framework names none of them: the library's top
    // (Extensions/Kinetra/VideoProtocol/BuiltInComponents.cpp, target kinetraBuiltInComponents)
    // defines this from one factory per family, each kept in its family's folder
    // (builtInDecoders, builtInEncoders, builtInImageProcessors), and is linked wherever the
    // framework is.
    static BuiltInComponents standard();
};
