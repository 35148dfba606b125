/*
 * Supplies the defaults for the codec interface: the setters and encode ignore their arguments and
 * decode reports failure, so a derived class decodes nothing until it overrides decode.
 */
#include "video/decoder/CodecImpl.h"

namespace OrvCodec {

CodecImpl::CodecImpl()
    : m_supportedCodecs{LegacyProtocol::Tavix3, LegacyProtocol::Tavix2, LegacyProtocol::JPEGLS1, LegacyProtocol::RAW}
{
}

void CodecImpl::setCodec(LegacyProtocol::ImageCodec) {}

LegacyProtocol::ImageCodec CodecImpl::getCodec()
{
    return codec;
}

void CodecImpl::setQualityFactor(int) {}

int CodecImpl::getQualityFactor()
{
    return 65;
}

std::vector<LegacyProtocol::ImageCodec> CodecImpl::getSupportedCodecs()
{
    // Returned by value, so a caller can change its list without altering the one held here.
    return m_supportedCodecs;
}

void CodecImpl::setQualityBoost(bool) {}
void CodecImpl::encode(char*, int, int, int, int, int, char*, int*) {}

bool CodecImpl::decode(std::shared_ptr<Imagery::Image>, std::shared_ptr<Imagery::Image>)
{
    // False tells the caller that the output was not written.
    return false;
}

void CodecImpl::setQualityFactorInternally(int) {}
void CodecImpl::setQualityBoostInternally(bool) {}
void CodecImpl::getQualityFactorInternally(int&, int&) {}
void CodecImpl::getQualityBoostInternally(bool&, bool&) {}
void CodecImpl::setAdaptiveRleInternally(bool) {}
void CodecImpl::restoreQualitySettings() {}

} // namespace OrvCodec
