#pragma once

#include "utilities/Geometry/Geometry.h"
#include "video/Frames/MediaInfo.h"
#include "video/Frames/MediaTypes.h"
#include "video/Frames/VideoFrameFwd.h"
#include "video/Frames/VideoPoolCheckout.h"

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Receiver {
class ILocalCursor;
}

// One source of a scene as the video extension describes it. A plain value; the layout is shared
// with the extension's copy of this type, so the member order is fixed.
struct SourceInfo {
    // Sources are numbered 0, 1, 2 ... in scene order; the compositor times each source by it.
    std::uint32_t id = 0;
    // The source's place in the remote screen in pixels (right and bottom exclusive).
    Utilities::Geometry::RectangleT<int> rect{};
    FrameOrientation orientation = FrameOrientation::Default;
    // Carried for the video extension: whether the source is the sender's primary display, and
    // its dots per inch; the compositor only prints them.
    bool primary = false;
    std::int16_t dpi = 96;
    // Carried for the video extension; never read here.
    std::string name;
    std::map<std::string, std::string> properties;
};

// "[ id, [ left, top, right, bottom ], orientation, primary, dpi]", as the log shows a source.
std::wostream& operator<<(std::wostream& stream, const SourceInfo& source);

using SceneDescription = std::vector<SourceInfo>;

// One decoded frame handed to the compositor, with the source that produced it. The frame goes
// back to its pool when the last copy of the checkout is gone.
struct ScreenInfo {
    VideoPoolCheckout frame;
    SourceInfo source;
};

// The one rendering object the video extension sees: which frame formats and devices the display
// takes, the scene of sources, the hand-over of every decoded frame and the session's local
// cursor. The extension is built separately and calls through this table, so the order of the
// virtual operations is fixed.
//
// Threads: the extension's protocol threads configure and query, its decode threads (one per
// pipeline) call composite; see the implementations for what each takes.
class ICompositor {
public:
    virtual ~ICompositor() = default;
    virtual IHardwareDevicePtr getHardwareDevice(const SourceInfo& source) const = 0;
    virtual std::vector<MediaInfo> getSupportedMediaInfo(const SourceInfo& source, bool forPipeline) const = 0;
    virtual void configureScene(const SceneDescription& scene) = 0;
    virtual void resetScene() = 0;
    virtual void composite(const ScreenInfo& info) = 0;
    // Empty while the session has no local cursor; callers test it first.
    virtual std::shared_ptr<Receiver::ILocalCursor> cursor() const = 0;
    // A lock for the callers' own use; the compositor never takes it.
    virtual void lock() const = 0;
    virtual void unlock() const = 0;
    // Whether frames of the device can be handed over as they are: the device is the one of
    // getHardwareDevice. False for an empty device.
    virtual bool supportsInputFrom(const IHardwareDevicePtr& device, const SourceInfo& source) const;
    virtual void createResources(const SourceInfo& source);
};

using ICompositorPtr = std::shared_ptr<ICompositor>;

namespace Utilities {
namespace Rendering {
using ::ICompositor;
using ::ICompositorPtr;
using ::SceneDescription;
using ::ScreenInfo;
using ::SourceInfo;
} // namespace Rendering
} // namespace Utilities
