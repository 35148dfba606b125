#pragma once

#include "video/decoder/CodecImpl.h"
#include "video/decoder/IDecoder.h"

#include <memory>

namespace OrvCodec {

// One worker's decoder: holds the adapter of one codec at a time and forwards decode to it. A
// fresh object holds the RAW adapter. Used by one thread at a time; never throws for bad input.
class DecoderImpl : public CodecImpl {
public:
    DecoderImpl();

    // Selects the adapter for RAW (0), Tavix2 (1, RERUZ), Tavix3 (2, ZaDore) or JPEGLS1 (3); the
    // current codec keeps its adapter. Any other value is refused with an ERROR line and leaves
    // no adapter, so decode then fails every update.
    void setCodec(LegacyProtocol::ImageCodec codec) override;
    LegacyProtocol::ImageCodec getCodec() override;
    int getQualityFactor() override;
    void setCodecOrder(std::vector<std::string> order) override;
    bool decode(std::shared_ptr<Imagery::Image> input, std::shared_ptr<Imagery::Image> output) override;

    // The adapter held, or null; for tests.
    IDecoder* decoder() const { return m_decoder.get(); }

    static bool isKnownCodec(int codec) { return codec >= LegacyProtocol::RAW && codec <= LegacyProtocol::JPEGLS1; }

private:
    std::unique_ptr<IDecoder> m_decoder;
};

} // namespace OrvCodec
