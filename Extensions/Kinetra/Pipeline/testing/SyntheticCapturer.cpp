#include "SyntheticCapturer.h"

#include "SyntheticScreen.h"

#include "Extensions/Kinetra/VideoComponents/CapturerAccessDeniedException.h"
#include "Extensions/Kinetra/VideoComponents/ProductionSync.h"
#include "utilities/RateControllers/IRateController.h"
#include "video/Frames/BlockmapChangeTracker.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"
#include "video/Frames/RawHardwareDevice.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace KinetraCaptureTesting {

namespace {
constexpr std::size_t kPoolFrames = 3;
const MediaInfo kSyntheticOutput(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia);
} // namespace

SyntheticCapturer::SyntheticCapturer(CapturerConfig config, std::string name, std::uint32_t screenOffset)
    : m_config(std::move(config)), m_name(std::move(name)), m_screen(m_config.id + screenOffset),
      m_device(std::make_shared<RawHardwareDevice>())
{
    const SyntheticScreen::Settings settings = SyntheticScreen::instance().settings(m_screen);
    const FrameInfo::Size size{static_cast<unsigned>(settings.width), static_cast<unsigned>(settings.height)};
    m_frameInfo = createFrameInfo(size, size, kSyntheticOutput);
    std::vector<IVideoFramePtr> frames;
    for (std::size_t i = 0; i < kPoolFrames; ++i)
        frames.push_back(MediaFactory::createMedia(FrameData(m_frameInfo)));
    m_pool = std::make_shared<VideoFramePool>(frames);
    m_picture.assign(std::size_t(settings.width) * std::size_t(settings.height), 0);
    SyntheticScreen::instance().count(m_screen, &SyntheticScreen::Counters::created);
}

SourceInfo SyntheticCapturer::getSourceInfo()
{
    const SyntheticScreen::Settings settings = SyntheticScreen::instance().settings(m_screen);
    SourceInfo info;
    info.id = m_config.id;
    info.rect = {settings.x, settings.y, settings.x + static_cast<int>(m_frameInfo.width()),
                 settings.y + static_cast<int>(m_frameInfo.height())};
    info.primary = m_config.id == 0;
    info.name = m_name;
    return info;
}

MediaInfo SyntheticCapturer::getOutputFormat()
{
    return kSyntheticOutput;
}

void SyntheticCapturer::setRateController(std::shared_ptr<Utilities::IRateController> controller)
{
    m_rateController = std::move(controller);
}

VideoPoolCheckout SyntheticCapturer::capture(std::function<void()>)
{
    if (m_rateController)
        m_rateController->waitForNextUpdate();
    const SyntheticScreen::Capture next = SyntheticScreen::instance().nextCapture(m_screen);
    switch (next.outcome) {
    case SyntheticScreen::Capture::Outcome::Denied:
        throw CapturerAccessDeniedException("SyntheticCapturer::capture - access denied on request");
    case SyntheticScreen::Capture::Outcome::Failed:
        throw std::runtime_error("SyntheticCapturer::capture - failure on request");
    case SyntheticScreen::Capture::Outcome::Nothing:
        return {};
    case SyntheticScreen::Capture::Outcome::Image:
        break;
    }
    const auto captured = std::chrono::steady_clock::now();
    VideoPoolCheckout checkout = m_pool->checkout(std::chrono::milliseconds(250));
    if (!checkout)
        return {};
    const int width = static_cast<int>(m_frameInfo.width());
    const int height = static_cast<int>(m_frameInfo.height());
    std::vector<SyntheticScreen::Rect> areas = next.settings.dirty;
    if (!m_painted)
        areas = {SyntheticScreen::Rect{0, 0, width, height}};
    m_painted = true;

    auto tracker = std::make_shared<BlockmapChangeTracker>(width, height, FrameOrientation::Default, Resolution16);
    for (const auto& area : areas) {
        const int left = std::max(0, area.left), top = std::max(0, area.top);
        const int right = std::min(width, area.right), bottom = std::min(height, area.bottom);
        if (left >= right || top >= bottom)
            continue;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                m_picture[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                    SyntheticScreen::pattern(next.image, x, y);
        tracker->addDirty(left, top, right - left, bottom - top);
    }
    IVideoFramePtr frame = checkout.getFrame();
    {
        VideoFrameAccessor access(frame.get(), MapMode::Write, true);
        FrameData& data = access.writable();
        for (int y = 0; y < height; ++y)
            std::memcpy(data.bits() + std::size_t(y) * data.bytesPerLine(),
                        m_picture.data() + std::size_t(y) * std::size_t(width), std::size_t(width) * 4);
    }
    frame->setChangeTracker(tracker);
    frame->addTimestamp("capture", captured);
    return checkout;
}

void SyntheticCapturer::regainAccess()
{
    SyntheticScreen::instance().count(m_screen, &SyntheticScreen::Counters::regainAccess);
}

bool SyntheticCapturer::refreshState(std::shared_ptr<ProductionSync> sync)
{
    SyntheticScreen::instance().count(m_screen, &SyntheticScreen::Counters::refreshes);
    if (SyntheticScreen::instance().settings(m_screen).refreshFails)
        return false;
    m_config.productionSync = std::move(sync);
    return true;
}

void SyntheticCapturer::cleanUp()
{
    SyntheticScreen::instance().count(m_screen, &SyntheticScreen::Counters::cleanUps);
}

} // namespace KinetraCaptureTesting
