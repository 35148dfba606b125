/*
 * Forward declarations and shared pointer aliases, so headers can name these types without their
 * definitions.
 */
#pragma once

#include <memory>

class IVideoFrame;
class IHardwareDevice;
class IChangeTracker;
class VideoPoolResourceRing;

using IVideoFramePtr = std::shared_ptr<IVideoFrame>;
using IHardwareDevicePtr = std::shared_ptr<const IHardwareDevice>;
using IChangeTrackerPtr = std::shared_ptr<IChangeTracker>;
