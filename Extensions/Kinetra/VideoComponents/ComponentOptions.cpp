#include "ComponentOptions.h"

EncoderOptions::EncoderOptions(std::vector<std::string> codecs_, Cxx::EnumOptions<ComponentBits> bits_,
                               Cxx::EnumOptions<ChromaSampling> chroma_, bool lossless_)
    : codecs(std::move(codecs_)), bits(std::move(bits_)), chroma(std::move(chroma_)), lossless(lossless_)
{
}

// Written out because plug-ins rely on a deep copy of every member, the name list included.
EncoderOptions::EncoderOptions(const EncoderOptions& other)
    : codecs(other.codecs), bits(other.bits), chroma(other.chroma), lossless(other.lossless)
{
}

std::vector<MediaInfo> translateMediaOptions(const std::vector<MediaOptions>& options)
{
    std::vector<MediaInfo> formats;
    for (const MediaOptions& option : options)
        for (MediaId media : option.mediaIds.values())
            for (ComponentBits bits : option.bits.values())
                for (PixelLayout layout : option.layouts.values())
                    formats.emplace_back(layout, bits, media);
    return formats;
}

std::vector<CodecInformation> translateEncoderOptions(const std::vector<EncoderOptions>& options)
{
    std::vector<CodecInformation> codecs;
    for (const EncoderOptions& option : options)
        for (const std::string& name : option.codecs)
            for (ComponentBits bits : option.bits.values())
                for (ChromaSampling chroma : option.chroma.values())
                    codecs.push_back(CodecInformation{name, 0, bits, chroma, option.lossless});
    return codecs;
}
