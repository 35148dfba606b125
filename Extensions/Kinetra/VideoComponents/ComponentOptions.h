#pragma once

#include "CodecInformation.h"

#include "video/Frames/MediaInfo.h"

#include <string>
#include <vector>

// Set-valued descriptions with which a component states what it accepts and delivers, and their
// expansion into single formats. Plain values; member order is part of the plug-in contract.

// Coded formats: every name with every depth and sampling.
struct EncoderOptions {
    EncoderOptions() = default;
    EncoderOptions(std::vector<std::string> codecs, Cxx::EnumOptions<ComponentBits> bits,
                   Cxx::EnumOptions<ChromaSampling> chroma, bool lossless);
    EncoderOptions(const EncoderOptions& other);
    EncoderOptions& operator=(const EncoderOptions& other) = default;

    std::vector<std::string> codecs;
    Cxx::EnumOptions<ComponentBits> bits;
    Cxx::EnumOptions<ChromaSampling> chroma;
    // Copied into every CodecInformation the option expands to.
    bool lossless = false;
};

// Frame formats: every layout with every depth and memory kind.
struct MediaOptions {
    Cxx::EnumOptions<PixelLayout> layouts;
    Cxx::EnumOptions<ComponentBits> bits;
    Cxx::EnumOptions<MediaId> mediaIds;
};

// Per option in order: media ids, then depths, then layouts, each ascending. An empty set
// contributes nothing; duplicates stay.
std::vector<MediaInfo> translateMediaOptions(const std::vector<MediaOptions>& options);

// Per option in order: names in list order, then depths, then samplings ascending; extra is 0.
std::vector<CodecInformation> translateEncoderOptions(const std::vector<EncoderOptions>& options);
