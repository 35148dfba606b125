#pragma once

#include "utilities/Geometry/Geometry.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace KinetraCaptureTesting {

// The screens the synthetic capturer plug-in shows, and what a test asks of it, by source id.
// Each capture repaints the dirty areas with the pattern of the capture's number and reports
// exactly those areas as changed; the first capture of a capturer repaints the whole screen.
// Process-wide (the plug-in and the test program share it); every call holds one mutex.
class SyntheticScreen {
public:
    using Rect = Utilities::Geometry::RectangleT<int>;

    struct Settings {
        int width = 128;
        int height = 96;
        // Top-left corner on the desktop.
        int x = 0;
        int y = 0;
        // The areas repainted by each capture after the first; empty: nothing changes.
        std::vector<Rect> dirty;
        // Captures after this many images yield nothing; 0: no limit.
        std::uint64_t frameLimit = 0;
        // The next captures throw CapturerAccessDeniedException / a runtime error.
        int deniedCaptures = 0;
        int failedCaptures = 0;
        // The next creations of a capturer throw CapturerAccessDeniedException.
        int refusedCreations = 0;
        // refreshState answers false (the source must be rebuilt).
        bool refreshFails = false;
    };

    struct Counters {
        std::uint64_t captures = 0;
        std::uint64_t images = 0;
        int regainAccess = 0;
        int cleanUps = 0;
        int created = 0;
        int refreshes = 0;
    };

    static SyntheticScreen& instance();

    // Forgets every setting and counter.
    void reset();
    void configure(std::uint32_t id, Settings settings);
    Settings settings(std::uint32_t id);
    // Changes one screen's settings in place.
    template <typename Change> void change(std::uint32_t id, Change change)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        change(m_screens[id].settings);
    }
    Counters counters(std::uint32_t id);

    // The pixel (BGRA word, alpha 0xFF) that image number `image` paints at (x, y).
    static std::uint32_t pattern(std::uint64_t image, int x, int y);
    // The picture after the given images of a screen, each repainting `dirty` (the first: all).
    static std::vector<std::uint32_t> pictureAfter(const Settings& settings, std::uint64_t images);

    // Called with the screen id and the image number when a capture is about to paint an image
    // (under the screen's mutex: keep it short). Empty by default.
    void setImageHook(std::function<void(std::uint32_t, std::uint64_t)> hook);

    // Blocks until the screen has produced at least `images` images or the time-out passes.
    bool waitForImages(std::uint32_t id, std::uint64_t images, std::chrono::milliseconds timeout);

    // Used by the capturer.
    struct Capture {
        enum class Outcome { Image, Nothing, Denied, Failed } outcome = Outcome::Nothing;
        std::uint64_t image = 0;
        Settings settings;
    };
    Capture nextCapture(std::uint32_t id);
    bool takeRefusedCreation(std::uint32_t id);
    void count(std::uint32_t id, int Counters::*counter);

private:
    struct Screen {
        Settings settings;
        Counters counters;
    };
    std::mutex m_mutex;
    std::condition_variable m_imageMade;
    std::map<std::uint32_t, Screen> m_screens;
    std::function<void(std::uint32_t, std::uint64_t)> m_imageHook;
};

} // namespace KinetraCaptureTesting
