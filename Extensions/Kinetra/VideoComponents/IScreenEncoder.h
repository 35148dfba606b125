#pragma once

#include "ComponentConfigs.h"
#include "EncodedData.h"
#include "IFrameDispatcher.h"
#include "UpdateMode.h"
#include "VideoFramePool.h"

#include "video/Frames/IVideoFrame.h"
#include "video/Frames/MediaInfo.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// An encoder of the sending side: the configuration it was made for, the frame formats it accepts
// (its description's supported inputs, expanded), and the encoding of one frame at a time into
// chunks, each handed to the installed dispatcher as soon as it is ready.
//
// encodeFrame and setQuality come from the encode pipeline's screen thread, one frame at a time;
// installDispatcher while no frame is being encoded. The encoder owns what it returns.
class IScreenEncoder {
public:
    static constexpr std::chrono::milliseconds kCheckoutTimeout{250};

    virtual ~IScreenEncoder() = default;
    virtual void reset() {}
    virtual CodecInformation getCodecInfo() const { return getConfig().codec; }
    virtual std::string name() const { return {}; }
    virtual bool requiresChangeTracking() const { return false; }
    virtual bool supportsProgressiveRefinement() const { return false; }
    // Image quality on a 0..100 scale.
    virtual void setQuality(unsigned int) {}
    // An empty pointer removes the dispatcher.
    virtual void installDispatcher(std::shared_ptr<Pipeline::IFrameDispatcher>) {}
    // The next frame of the pool (waiting up to kCheckoutTimeout for it); nothing for an empty
    // pool or when no frame comes.
    virtual std::vector<Pipeline::EncodedData> encodeFrame(const std::shared_ptr<VideoFramePool>& pool, UpdateMode mode)
    {
        if (!pool)
            return {};
        VideoPoolCheckout checkout = pool->checkout(kCheckoutTimeout);
        return encodeFrame(checkout.getFrame(), mode);
    }
    // The frame's encoded chunks; nothing for an empty frame.
    virtual std::vector<Pipeline::EncodedData> encodeFrame(const IVideoFramePtr&, UpdateMode) { return {}; }
    virtual IHardwareDevicePtr getHardwareDevice() const { return getConfig().hardwareDevice; }
    virtual std::vector<MediaInfo> inputFormats() const = 0;
    virtual const EncoderConfig& getConfig() const = 0;
    // A new frame format or device; nothing by default.
    virtual void updateConfiguration(const FrameInfo&, std::shared_ptr<const IHardwareDevice>) {}
};
