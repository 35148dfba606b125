#pragma once

#include "video/ICodecRouter.h"
#include "video/decoder/Image.h"

#include <memory>
#include <string>
#include <vector>

namespace OrvCodec {

// The common base of the codec implementations: the current codec and the list of codecs this
// side can decode. Every operation here does nothing beyond that; a derived class gives them
// meaning. Used by one thread at a time.
class CodecImpl : public ICodecRouter {
public:
    CodecImpl();

    void setCodec(LegacyProtocol::ImageCodec codec) override;
    LegacyProtocol::ImageCodec getCodec() override;
    void setQualityFactor(int quality) override;
    int getQualityFactor() override;
    std::vector<LegacyProtocol::ImageCodec> getSupportedCodecs() override;
    void setQualityBoost(bool boost) override;

    // The operations that follow the router's, in the order the codec implementations share.
    virtual void setCodecOrder(std::vector<std::string> order) = 0;
    virtual void encode(char* source, int x, int y, int width, int height, int stride, char* destination, int* length);
    // True when the input was decoded into the output.
    virtual bool decode(std::shared_ptr<Imagery::Image> input, std::shared_ptr<Imagery::Image> output);
    virtual void setQualityFactorInternally(int quality);
    virtual void setQualityBoostInternally(bool boost);
    virtual void getQualityFactorInternally(int& current, int& requested);
    virtual void getQualityBoostInternally(bool& current, bool& requested);
    virtual void setAdaptiveRleInternally(bool on);
    virtual void restoreQualitySettings();

protected:
    LegacyProtocol::ImageCodec codec = LegacyProtocol::RAW;
    std::vector<LegacyProtocol::ImageCodec> m_supportedCodecs;
};

} // namespace OrvCodec
