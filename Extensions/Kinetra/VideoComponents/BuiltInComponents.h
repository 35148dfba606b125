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

    // The set a registry asked for the built-ins registers: what the installed source makes, or
    // no component while none is installed. Any thread.
    static BuiltInComponents standard();

    // Makes source the maker of the standard set (nullptr: none). The framework names no codec,
    // so the library's own set is installed from above it: kinetraBuiltInComponents
    // (Extensions/Kinetra/VideoProtocol/BuiltInComponents.cpp) installs its set, decoders
    // "TavixDecoders" then "FFMPEGDecoder", encoder "TavixEncoders", image processors "Software
    // Resizer", "Software Rotator", "Software Differencer", "Software Redundilator", while the
    // program or library that links it whole starts. Any thread; a registry made before keeps
    // the set it got.
    using Source = BuiltInComponents (*)();
    static void setStandardSource(Source source);
    // The source installed now (nullptr: none).
    static Source standardSource();
};
