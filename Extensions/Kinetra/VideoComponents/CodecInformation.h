#pragma once

#include "ComponentTypes.h"

#include "video/Frames/MediaTypes.h"

#include <cstdint>
#include <string>

// One coded format. A plain value; member order is part of the plug-in contract.
struct CodecInformation {
    // Compared byte for byte ("H264", "Tavix2", "Tavix3", "JPEGLS1", "RAW", "Move").
    std::string name;
    // Carried with the record (the VideoStream codec data's first member); not part of the key.
    std::uint64_t extra = 0;
    ComponentBits bits = ComponentBits::Bits_8;
    ChromaSampling chroma = ChromaSampling::Chroma_444;
    bool lossless = false;
};

// Same name bytes and lossless flag; depth and sampling equal or Any on either side. extra is not
// compared. Symmetric.
bool conditionalEqual(const CodecInformation& a, const CodecInformation& b);

// The codec's identity: the registry files codecs under it and the VideoStream protocol carries it
// as the codec id, so both ends must compute it alike. A pure function of name, depth, sampling and
// lossless flag.
std::uint64_t codecKey(const CodecInformation& codec);
