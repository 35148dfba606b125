#pragma once

#include "FFMPEGDecoder.h"

// The H.264 decoder the component system builds: FFMPEGDecoder with the platform's hardware
// decoding switched on where it exists, handing each hardware picture to a pixel-buffer frame
// (CVFrame) of its pool without a trip through system memory. Where hardware decoding is not
// possible or not wanted (unusual width, the setting off, a translated process without
// permission, no hardware decoder on the platform, four failed restarts) the same object decodes
// in software and converts into the same pixel-buffer frames.
//
// Threads and errors as FFMPEGDecoder; adds "Decoder does not support device type.", "Can't
// create hw device" and "failed to reference to the hw context".
class FFMPEGDecoderVT : public FFMPEGDecoder {
public:
    FFMPEGDecoderVT(DecoderConfig config, std::shared_ptr<FFMPEGInterface> api);
    ~FFMPEGDecoderVT() override;

protected:
    bool isUnusualResolution() override;
    std::shared_ptr<DecoderFramePool> initializeFramePool(MediaInfo info) override;
    bool enableHardwareSupport(AVCodecContext* context) override;
    bool hardwareConvert(AVFrame* picture, const std::shared_ptr<IVideoFrame>& frame) override;
    void releaseHardwareContext() override;

private:
    FFMPEGOwners::Buffer m_deviceContext;
    AVPixelFormat m_hardwareFormat = AV_PIX_FMT_NONE;
};
