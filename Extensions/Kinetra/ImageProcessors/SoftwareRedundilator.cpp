#include "SoftwareRedundilator.h"

#include "Crc32c.h"

#include "utilities/Exception.h"
#include "video/Frames/BlockmapAccessor.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <algorithm>

const std::string SoftwareRedundilator::s_statisticsName = "SoftwareCRCDifferencer";
const std::string SoftwareRedundilator::s_processDataTrackerName = "ProcessFrame";

namespace {

constexpr unsigned int kBlock = 16;

std::string sizeText(unsigned int width, unsigned int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

} // namespace

SoftwareRedundilator::SoftwareRedundilator(ImageProcessorConfig config, IPSourceInfo source)
    : ImageProcessor(std::move(config), std::move(source)), m_trackers(makeProcessFrameTrackers(s_statisticsName))
{
    if (getConfig().blockSize != static_cast<int>(kBlock))
        throw Utilities::Exception("SoftwareCRCDifferencer currently only supports block maps of 16");
    crc32c_init_hw();
    updateConfiguration();
}

FrameInfo SoftwareRedundilator::getFrameInfo() const
{
    return getSourceInfo().frameInfo;
}

IHardwareDevicePtr SoftwareRedundilator::getHardwareDevice() const
{
    return getSourceInfo().hardwareDevice;
}

std::string SoftwareRedundilator::name() const
{
    return "SoftwareRedundilator";
}

void SoftwareRedundilator::updateConfiguration()
{
    const FrameInfo info = getSourceInfo().frameInfo;
    m_blockmap = std::make_unique<MemoryBlockmap>(static_cast<int>(info.width()), static_cast<int>(info.height()),
                                                  getConfig().blockSize);
    m_blockmap->clear();
    m_checksums.resize(static_cast<std::size_t>(m_blockmap->getWidth()) * m_blockmap->getHeight(), 0);
}

bool SoftwareRedundilator::perform(const IVideoFramePtr&, const IVideoFramePtr&, UpdateMode)
{
    return true;
}

VideoPoolCheckout SoftwareRedundilator::run(VideoPoolCheckout input, unsigned long long frameId, UpdateMode mode)
{
    const auto& timer = (*m_trackers)[0];
    timer->startTimer();
    setCurrentFrameId(frameId);
    const IVideoFramePtr frame = input.getFrame();
    if (!frame)
        throw Utilities::Exception("SoftwareRedundilator::run - Invalid input frame");
    if (mode == UpdateMode::NoUpdate) {
        if (!frameHasChanges(*frame) && !missedFrames())
            updateLastFrameId();
    } else {
        ensureChangeTracker(*frame);
        if (frame->changeTracker()->hasChanges() || missedFrames()) {
            m_blockmap->clear();
            computeDifferences(frame);
            evalBlockmap(frame);
        } else if (mode == UpdateMode::Full) {
            frame->changeTracker()->markAllDirty();
        }
        updateLastFrameId();
    }
    timer->markTime();
    return input;
}

void SoftwareRedundilator::computeDifferences(const IVideoFramePtr& frame)
{
    requirePackedPixels(*frame, "SoftwareRedundilator::computeDifferences");
    VideoFrameAccessor access(frame.get(), MapMode::Read, true);
    const FrameData& data = access.readable();
    const unsigned int width = data.width(), height = data.height();
    const unsigned int sourceWidth = static_cast<unsigned int>(m_blockmap->getImageWidth());
    const unsigned int sourceHeight = static_cast<unsigned int>(m_blockmap->getImageHeight());
    if (width > sourceWidth || height > sourceHeight)
        throw Utilities::Exception("SoftwareRedundilator::computeDifferences - Frame of " + sizeText(width, height) +
                                   " exceeds the configured source of " + sizeText(sourceWidth, sourceHeight));
    const auto* pixels = reinterpret_cast<const unsigned int*>(data.bits());
    const unsigned int pitch = static_cast<unsigned int>(data.bytesPerLine() / 4);
    BlockmapAccessor cells(*m_blockmap, MapMode::ReadWrite);
    unsigned char* flags = m_blockmap->bits();
    const std::size_t flagStride = static_cast<std::size_t>(m_blockmap->getRowStride());
    // The table's own row length, so a smaller frame's blocks keep their places.
    const std::size_t tableColumns = static_cast<std::size_t>(m_blockmap->getWidth());
    const unsigned int columnsAcross = (width + kBlock - 1) / kBlock;
    for (unsigned int y = 0; y < height; y += kBlock) {
        const unsigned int rows = std::min(kBlock, height - y);
        for (unsigned int bx = 0; bx < columnsAcross; ++bx) {
            const unsigned int x = bx * kBlock;
            const unsigned int columns = std::min(kBlock, width - x);
            const std::uint32_t crc =
                computeBlockCRC(pixels + static_cast<std::size_t>(y) * pitch + x, rows, columns, pitch);
            std::uint32_t& seen = m_checksums[(y / kBlock) * tableColumns + bx];
            if (crc != seen) {
                seen = crc;
                flags[(y / kBlock) * flagStride + bx] = 1;
            }
        }
    }
}

void SoftwareRedundilator::evalBlockmap(const IVideoFramePtr& frame)
{
    const IChangeTrackerPtr& tracker = frame->changeTracker();
    tracker->clear();
    for (const Blockmap::Rectangle& area : m_blockmap->getChangedAreas())
        tracker->addDirty(area.left, area.top, area.right - area.left, area.bottom - area.top);
}
