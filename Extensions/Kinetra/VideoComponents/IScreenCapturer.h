#pragma once

#include "ComponentConfigs.h"

#include "utilities/Rendering/ICompositor.h"
#include "video/Frames/FrameInfo.h"
#include "video/Frames/MediaInfo.h"
#include "video/Frames/VideoFrameFwd.h"
#include "video/Frames/VideoPoolCheckout.h"

#include <functional>
#include <memory>
#include <string>

namespace Utilities {
class IRateController;
}

// A screen capturer of the sending side. Capturers come only from plug-ins; the slot order is
// part of the plug-in contract. The component framework reads the configuration and the frame
// format to pair a capturer with an encoder; a desktop source captures through the rest.
//
// capture, cleanUp and the repeat callback run on the owning source's capture thread; the
// descriptive calls on whichever thread builds the pipelines; refreshState only while the source
// is stopped. The capturer owns what it returns; frames come out of its own pool.
class IScreenCapturer {
public:
    virtual ~IScreenCapturer() = default;
    virtual std::string getName() { return {}; }
    virtual SourceInfo getSourceInfo() { return {}; }
    // Two slots that nothing on the sending side calls.
    virtual void reservedSlot1() {}
    virtual void reservedSlot2() {}
    // The next image, or an empty handle when there is none. May throw
    // CapturerAccessDeniedException or another std::exception. Calls repeat when the previous
    // image is to be sent again.
    virtual VideoPoolCheckout capture(std::function<void()>) { return {}; }
    // The capturer paces its captures with the controller.
    virtual void setRateController(std::shared_ptr<Utilities::IRateController>) {}
    virtual std::shared_ptr<ICursorInfo> getCursorInfo() { return {}; }
    // The device its frames live on.
    virtual IHardwareDevicePtr getHardwareDevice() = 0;
    virtual MediaInfo getOutputFormat() = 0;
    virtual FrameInfo getFrameInfo() { return {}; }
    virtual const CapturerConfig& getConfig() = 0;
    // After an access-denied capture: try to regain access for the next one.
    virtual void regainAccess() {}
    // Re-binds the capturer to a new production sync; false when it cannot.
    virtual bool refreshState(std::shared_ptr<ProductionSync>) { return true; }
    // Releases what the capturer holds for capturing; the capture thread is ending.
    virtual void cleanUp() {}
};
