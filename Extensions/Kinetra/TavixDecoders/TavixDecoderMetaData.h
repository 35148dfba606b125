#pragma once

#include "Extensions/Kinetra/VideoComponents/DecoderMetaData.h"

// The description of the built-in decoder of the legacy image codecs and move units. No state.
class TavixDecoderMetaData : public DecoderMetaData {
public:
    static constexpr const char* kSupportCheckKey = "Video.Decoders.Tavix.SupportCheck";
    static constexpr const char* kThreadsKey = "Video.Decoders.Tavix.Threads";
    static constexpr const char* kMaxAutoThreadsKey = "Video.Decoders.Tavix.MaxAutoThreads";
    static constexpr const char* kMaxThreadsKey = "Video.Decoders.Tavix.MaxThreads";

    std::string name() const override { return "TavixDecoders"; }
    Speed speed() const override { return 3; }
    std::vector<PropertyInfo> properties() const override;
    // "On" or "Auto" (or anything else) pass, "Off" fails; throws without a property system.
    bool isSupported(ISystemInterface* system) const override;
    std::vector<MediaOptions> supportedOutputs() const override;
    std::vector<EncoderOptions> supportedEncodeFormats() const override;
    IScreenDecoderPtr createDecoder(DecoderConfig config) const override;
};
