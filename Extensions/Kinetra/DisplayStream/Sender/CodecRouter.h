#pragma once

#include "DisplayStreamManagerObserver.h"
#include "DisplayStreamSourceManager.h"

#include "video/ICodecRouter.h"

#include <memory>
#include <string>
#include <vector>

namespace Utilities {
class IProperties;
}

// A DisplayStream connection's codec router: the receiver's codec and quality requests become
// settings of the shared source manager on behalf of the connection's manager observer. The codecs
// offered come from "ImageCodec.Preferred", read once; the quality boost is written for the
// built-in encoders as "Video.Encoders.Tavix.ForceQualityBoost". No lock of its own (its members
// are fixed at construction); Ice server threads; exceptions pass to the codec servant.
class CodecRouter : public ICodecRouter {
public:
    static constexpr const char* kPreferredKey = "ImageCodec.Preferred";
    static constexpr const char* kBoostKey = "Video.Encoders.Tavix.ForceQualityBoost";

    // Throws Utilities::Exception "Invalid properties supplied", "Invalid source manager supplied"
    // or "Invalid manager observer supplied".
    CodecRouter(std::shared_ptr<Utilities::IProperties> properties, DisplayStreamSourceManagerPtr sourceManager,
                DisplayStreamManagerObserverPtr managerObserver);

    void setCodec(LegacyProtocol::ImageCodec codec) override;
    LegacyProtocol::ImageCodec getCodec() override;
    void setQualityFactor(int quality) override;
    int getQualityFactor() override;
    std::vector<LegacyProtocol::ImageCodec> getSupportedCodecs() override;
    void setQualityBoost(bool boost) override;

    // "NC" or any unknown name reads as Tavix3, "JPEG-LS" as JPEGLS1, in the text's order.
    static std::vector<LegacyProtocol::ImageCodec> parsePreferred(const std::string& text);

private:
    std::shared_ptr<Utilities::IProperties> m_properties;
    DisplayStreamSourceManagerPtr m_sourceManager;
    DisplayStreamManagerObserverPtr m_managerObserver;
    std::vector<LegacyProtocol::ImageCodec> m_configured;
};
