#pragma once

#include "Extensions/Kinetra/VideoComponents/DecoderMetaData.h"

// The H.264 decoder's description: name "FFMPEGDecoder", speed 3, its five properties, BGRA 8-bit
// output on any device and "H264" input of any depth and sampling. createDecoder builds the
// FFMPEGDecoderVT over the plain FFmpeg call layer. Stateless; any thread.
class FFMPEGDecoderMetaData : public DecoderMetaData {
public:
    std::string name() const override { return "FFMPEGDecoder"; }
    Speed speed() const override;
    std::vector<PropertyInfo> properties() const override;
    // Throws "Invalid properties, unable to check for support" without a property system; "Off" in
    // "Video.Decoders.FFMPEG.SupportCheck" answers false, anything else true.
    bool isSupported(ISystemInterface* system) const override;
    std::vector<MediaOptions> supportedOutputs() const override;
    std::vector<EncoderOptions> supportedEncodeFormats() const override;
    IScreenDecoderPtr createDecoder(DecoderConfig config) const override;
};
