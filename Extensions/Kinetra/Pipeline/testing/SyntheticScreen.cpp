#include "SyntheticScreen.h"

#include <algorithm>

namespace KinetraCaptureTesting {

SyntheticScreen& SyntheticScreen::instance()
{
    static SyntheticScreen screen;
    return screen;
}

void SyntheticScreen::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_screens.clear();
    m_imageHook = nullptr;
}

void SyntheticScreen::configure(std::uint32_t id, Settings settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_screens[id].settings = std::move(settings);
}

SyntheticScreen::Settings SyntheticScreen::settings(std::uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_screens[id].settings;
}

SyntheticScreen::Counters SyntheticScreen::counters(std::uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_screens[id].counters;
}

std::uint32_t SyntheticScreen::pattern(std::uint64_t image, int x, int y)
{
    // Blocks of 8 x 8 in colours that change with every image, so that a lossless round trip and
    // a changed area are both visible.
    const std::uint32_t seed = static_cast<std::uint32_t>(image * 2654435761u);
    const std::uint32_t cell = static_cast<std::uint32_t>((x / 8) * 31 + (y / 8) * 17) + seed;
    const std::uint32_t blue = (cell * 53u) & 0xFF;
    const std::uint32_t green = (cell * 97u + static_cast<std::uint32_t>(x)) & 0xFF;
    const std::uint32_t red = (cell * 193u + static_cast<std::uint32_t>(y)) & 0xFF;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

std::vector<std::uint32_t> SyntheticScreen::pictureAfter(const Settings& settings, std::uint64_t images)
{
    std::vector<std::uint32_t> picture(std::size_t(settings.width) * std::size_t(settings.height), 0);
    for (std::uint64_t image = 1; image <= images; ++image) {
        std::vector<Rect> areas = settings.dirty;
        if (image == 1)
            areas = {Rect{0, 0, settings.width, settings.height}};
        for (const Rect& area : areas)
            for (int y = std::max(0, area.top); y < std::min(settings.height, area.bottom); ++y)
                for (int x = std::max(0, area.left); x < std::min(settings.width, area.right); ++x)
                    picture[std::size_t(y) * std::size_t(settings.width) + std::size_t(x)] = pattern(image, x, y);
    }
    return picture;
}

void SyntheticScreen::setImageHook(std::function<void(std::uint32_t, std::uint64_t)> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_imageHook = std::move(hook);
}

bool SyntheticScreen::waitForImages(std::uint32_t id, std::uint64_t images, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_imageMade.wait_for(lock, timeout, [&] { return m_screens[id].counters.images >= images; });
}

SyntheticScreen::Capture SyntheticScreen::nextCapture(std::uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Screen& screen = m_screens[id];
    ++screen.counters.captures;
    Capture capture;
    capture.settings = screen.settings;
    if (screen.settings.deniedCaptures > 0) {
        --screen.settings.deniedCaptures;
        capture.outcome = Capture::Outcome::Denied;
    } else if (screen.settings.failedCaptures > 0) {
        --screen.settings.failedCaptures;
        capture.outcome = Capture::Outcome::Failed;
    } else if (screen.settings.frameLimit != 0 && screen.counters.images >= screen.settings.frameLimit) {
        capture.outcome = Capture::Outcome::Nothing;
    } else {
        capture.outcome = Capture::Outcome::Image;
        capture.image = ++screen.counters.images;
        if (m_imageHook)
            m_imageHook(id, capture.image);
        m_imageMade.notify_all();
    }
    return capture;
}

bool SyntheticScreen::takeRefusedCreation(std::uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Screen& screen = m_screens[id];
    if (screen.settings.refusedCreations <= 0)
        return false;
    --screen.settings.refusedCreations;
    return true;
}

void SyntheticScreen::count(std::uint32_t id, int Counters::*counter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++(m_screens[id].counters.*counter);
}

} // namespace KinetraCaptureTesting
