#include "LegacyCodecKeys.h"

#include "utilities/Exception.h"

namespace {

constexpr LegacyProtocol::ImageCodec kCodecs[] = {LegacyProtocol::RAW, LegacyProtocol::Tavix3, LegacyProtocol::Tavix2,
                                                  LegacyProtocol::JPEGLS1};

std::string nameOf(LegacyProtocol::ImageCodec codec)
{
    return Cxx::getParser<LegacyProtocol::ImageCodec>().toString(codec);
}

} // namespace

CodecInformation LegacyCodecKeys::description(LegacyProtocol::ImageCodec codec)
{
    CodecInformation info;
    info.name = nameOf(codec);
    info.extra = 0;
    info.bits = static_cast<ComponentBits>(0);
    info.chroma = static_cast<ChromaSampling>(0);
    info.lossless = codec == LegacyProtocol::RAW || codec == LegacyProtocol::JPEGLS1;
    return info;
}

std::uint64_t LegacyCodecKeys::key(LegacyProtocol::ImageCodec codec)
{
    return codecKey(description(codec));
}

std::map<LegacyProtocol::ImageCodec, std::uint64_t> LegacyCodecKeys::keys()
{
    std::map<LegacyProtocol::ImageCodec, std::uint64_t> result;
    for (const auto codec : kCodecs)
        result[codec] = key(codec);
    return result;
}

std::map<std::uint8_t, LegacyProtocol::ImageCodec> LegacyCodecKeys::pieceIds()
{
    std::map<std::uint8_t, LegacyProtocol::ImageCodec> result;
    for (const auto codec : kCodecs) {
        const auto id = static_cast<std::uint8_t>(key(codec) & 0xFF);
        const auto inserted = result.emplace(id, codec);
        if (!inserted.second)
            throw Utilities::Exception("LegacyCodecKeys::pieceIds - codecs " + nameOf(inserted.first->second) +
                                       " and " + nameOf(codec) + " share the piece id " + std::to_string(id));
    }
    return result;
}
