#pragma once

#include "core/LegacyProtocol/ImageCodec.h"

#include <vector>

// Codec control as a codec implementation offers it: the sender's codec service forwards the
// receiver's codec requests to these operations one to one. Called on Ice server threads, possibly
// several at once; an implementation guards its own state. Exceptions pass to the caller.
class ICodecRouter {
public:
    virtual ~ICodecRouter() = default;
    virtual void setCodec(LegacyProtocol::ImageCodec codec) = 0;
    virtual LegacyProtocol::ImageCodec getCodec() = 0;
    virtual void setQualityFactor(int quality) = 0;
    virtual int getQualityFactor() = 0;
    virtual std::vector<LegacyProtocol::ImageCodec> getSupportedCodecs() = 0;
    virtual void setQualityBoost(bool boost) = 0;
};
