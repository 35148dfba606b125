#pragma once

#include "Extensions/Kinetra/VideoComponents/IScreenCapturer.h"
#include "Extensions/Kinetra/VideoComponents/VideoFramePool.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace KinetraCaptureTesting {

// A screen capturer of an X display's root window (so whatever X clients draw is the desktop),
// read through the shared-memory extension into BGRA frames of its own pool. The X server's damage
// reports say what changed: a capture on a still screen waits (past the rate controller's window)
// until something is drawn and then reads only the damaged bounding box, its frame marked changed
// where the damage was; a frame of the pool gets only the boxes read since it was last filled. So a person's key echoed
// by a terminal is read as soon as it is drawn, not up to a capture period later, and a still screen costs no reads. A
// capture that waited kStillWaitMs for nothing, and every kSweepEvery-th capture, reads the whole screen and marks it
// wholly changed (the differencer finds the real changes), so that a change whose frame a pipeline
// did not take is sent all the same. The display is $DISPLAY. Throws Utilities::Exception from the
// constructor when the display, a 32-bit visual or the shared-memory or damage extension is
// missing. Capture thread only, apart from the descriptive calls.
class XShmCapturer : public IScreenCapturer {
public:
    static constexpr const char* kName = "XShmCapturer";
    static constexpr int kStillWaitMs = 500;
    static constexpr unsigned kSweepEvery = 60;

    explicit XShmCapturer(CapturerConfig config);
    ~XShmCapturer() override;

    std::string getName() override { return kName; }
    SourceInfo getSourceInfo() override;
    VideoPoolCheckout capture(std::function<void()> repeat) override;
    void setRateController(std::shared_ptr<Utilities::IRateController> controller) override;
    IHardwareDevicePtr getHardwareDevice() override { return m_device; }
    MediaInfo getOutputFormat() override;
    FrameInfo getFrameInfo() override { return m_frameInfo; }
    const CapturerConfig& getConfig() override { return m_config; }
    bool refreshState(std::shared_ptr<ProductionSync> sync) override;

private:
    struct Connection;
    // Waits up to kStillWaitMs for damage; the damaged rectangles (cleared at the server), empty
    // when nothing was drawn.
    std::vector<std::array<int, 4>> waitForDamage();
    using Box = std::array<int, 4>; // left, top, right, bottom
    // Reads the bounding box of rects into the screen's copy (the whole screen when the box is half of it
    // or more); the box (empty when none).
    Box readDamaged(const std::vector<std::array<int, 4>>& rects);
    // Brings a frame of the pool up to the screen's copy: only the boxes read since it was last
    // filled, when they are all remembered, else the whole screen.
    void fill(IVideoFrame& frame);
    CapturerConfig m_config;
    std::unique_ptr<Connection> m_x;
    IHardwareDevicePtr m_device;
    FrameInfo m_frameInfo;
    std::shared_ptr<VideoFramePool> m_pool;
    std::shared_ptr<Utilities::IRateController> m_rateController;
    unsigned m_captures = 0;
    std::vector<std::pair<unsigned, Box>> m_read;                  // the last captures' boxes, oldest first
    std::vector<std::pair<const IVideoFrame*, unsigned>> m_filled; // each frame's capture when filled
    // What captures that found no frame free read but could not mark: the next frame is marked
    // changed there too, or the encoder would never send it.
    std::vector<std::array<int, 4>> m_owed;
    bool m_owedWhole = false;
};

} // namespace KinetraCaptureTesting
