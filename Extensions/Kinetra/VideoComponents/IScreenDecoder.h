#pragma once

#include "ComponentConfigs.h"
#include "DecoderData.h"

#include "utilities/Exception.h"
#include "video/Frames/FrameInfo.h"
#include "video/Frames/VideoPoolCheckout.h"

#include <memory>
#include <string>

namespace Utilities {
class Statistics;
}

// A decoder component, held by shared pointer. The slot order is part of the plug-in contract.
//
// Threads: decode, getQueueExaminer, the examiner and endOfStream run on the sink's decode thread
// only; setStatisticsRoot, frameInfo, getHardwareDevice, getConfig and name on the thread that
// builds the sink, before the decode thread exists. No locking is needed for these calls.
class IScreenDecoder {
public:
    virtual ~IScreenDecoder() = default;
    // The decoder's name for log lines.
    virtual std::string name() const = 0;
    // In Normal mode a frame of the decoder's pool holding the picture, or an empty checkout when
    // the unit completes none; always empty in the other modes. Throws RequireFullFrameException
    // when it cannot go on until the sender sends a full frame, any other std::exception for a
    // unit that it drops.
    virtual VideoPoolCheckout decode(DecoderData unit, DecodeMode mode) = 0;
    // The device that holds the output frames.
    virtual std::shared_ptr<const IHardwareDevice> getHardwareDevice() = 0;
    virtual MediaInfo outputFormat() = 0;
    virtual FrameInfo frameInfo() = 0;
    virtual const DecoderConfig& getConfig() = 0;
    // Called once when the decode thread leaves its loop.
    virtual void endOfStream() {}
    // The decoder publishes its own trackers below root.
    virtual void setStatisticsRoot(std::shared_ptr<Utilities::Statistics> root) = 0;
    // By default an examiner that leaves the queue alone and answers Normal.
    virtual QueueExaminer getQueueExaminer() const;
};

// Thrown by decode when the decoder needs a full frame from the sender; the sink asks for one.
class RequireFullFrameException : public Utilities::Exception {
public:
    using Utilities::Exception::Exception;
};
