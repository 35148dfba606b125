/*
 * Keeps one codec adapter in step with the current codec and hands each update to it. setCodec
 * replaces the adapter and decode uses whichever is held, so the codec must be set before the
 * update that needs it.
 */
#include "video/decoder/DecoderImpl.h"

#include "utilities/Log/LogStream.h"
#include "video/decoder/JpegLsDecoder.h"
#include "video/decoder/NcDecoder.h"
#include "video/decoder/RawDecoder.h"
#include "video/decoder/ReruzDecoder.h"

namespace OrvCodec {

DecoderImpl::DecoderImpl()
{
    // The codec is already RAW here, but no adapter exists yet, so the call gets past the early
    // return and creates one.
    setCodec(LegacyProtocol::RAW);
}

void DecoderImpl::setCodec(LegacyProtocol::ImageCodec newCodec)
{
    if (newCodec == codec && m_decoder)
        return;
    codec = newCodec;
    // Emptied before the switch, so an unknown codec leaves null here, and selecting it again logs
    // the error again.
    m_decoder.reset();
    switch (newCodec) {
    case LegacyProtocol::RAW:
        m_decoder = std::make_unique<RawDecoder>();
        break;
    case LegacyProtocol::Tavix2:
        m_decoder = std::make_unique<ReruzDecoder>();
        break;
    case LegacyProtocol::Tavix3:
        m_decoder = std::make_unique<NcDecoder>();
        break;
    case LegacyProtocol::JPEGLS1:
        m_decoder = std::make_unique<JpegLsDecoder>();
        break;
    default:
        LOG_ERROR("DecoderImpl::setCodec: image codec " << static_cast<int>(newCodec)
                                                        << " is outside RAW (0) .. JPEGLS1 (3); its updates are "
                                                           "not decoded");
        break;
    }
}

LegacyProtocol::ImageCodec DecoderImpl::getCodec()
{
    return codec;
}

int DecoderImpl::getQualityFactor()
{
    return 65;
}

void DecoderImpl::setCodecOrder(std::vector<std::string>) {}

bool DecoderImpl::decode(std::shared_ptr<Imagery::Image> input, std::shared_ptr<Imagery::Image> output)
{
    if (!m_decoder || !input || !output)
        return false;
    return m_decoder->decode(input, output);
}

} // namespace OrvCodec
