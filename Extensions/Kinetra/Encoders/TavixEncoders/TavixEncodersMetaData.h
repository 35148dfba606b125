#pragma once

#include "Extensions/Kinetra/VideoComponents/EncoderMetaData.h"

namespace Encoders {

// The description of the built-in encoder of the legacy image codecs: its settings, its support
// check, the BGRA frames it takes and the codecs it makes. No state.
class TavixEncodersMetaData : public EncoderMetaData {
public:
    static constexpr const char* kSupportCheckKey = "Video.Encoders.Tavix.SupportCheck";

    std::string name() const override { return "TavixEncoders"; }
    Speed speed() const override { return 3; }
    std::vector<PropertyInfo> properties() const override;
    // "Off" fails, anything else passes; throws without a property system.
    bool isSupported(ISystemInterface* system) const override;
    std::vector<MediaOptions> supportedInputs() const override;
    std::vector<EncoderOptions> supportedEncodeFormats() const override;
    // The TavixEncoders constructor's exceptions pass through.
    IScreenEncoderPtr createEncoder(EncoderConfig config) const override;
};

} // namespace Encoders
