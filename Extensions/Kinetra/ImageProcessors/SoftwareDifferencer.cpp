#include "SoftwareDifferencer.h"

#include "BlockDifference.h"

#include "Extensions/Kinetra/VideoComponents/RegionChangeTracker.h"
#include "utilities/Exception.h"
#include "utilities/Region/RegionData.h"
#include "utilities/SafePtr.h"
#include "video/Frames/BlockmapAccessor.h"
#include "video/Frames/FrameOrderLock.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

const std::string SoftwareDifferencer::s_statisticsName = "SoftwareDifferencer";
const std::string SoftwareDifferencer::s_processDataTrackerName = "ProcessFrame";

namespace {
const std::uint32_t* pixelsOf(const FrameData& data)
{
    return reinterpret_cast<const std::uint32_t*>(data.bits());
}

std::size_t pitchOf(const FrameData& data)
{
    return data.bytesPerLine() / 4;
}

} // namespace

SoftwareDifferencer::SoftwareDifferencer(ImageProcessorConfig config, IPSourceInfo source)
    : ImageProcessor(std::move(config), std::move(source)), m_trackers(makeProcessFrameTrackers(s_statisticsName))
{
    if (getConfig().blockSize != 16)
        throw Utilities::Exception("Software Difference currently only supports block maps of 16");
    createOutputFrame();
}

std::string SoftwareDifferencer::name() const
{
    return "SoftwareDifferencer";
}

void SoftwareDifferencer::updateConfiguration()
{
    createOutputFrame();
}

void SoftwareDifferencer::createOutputFrame()
{
    // A new copy holds no picture, and what the receiver shows is unknown to it: its first
    // comparison covers the whole frame and reports all of it, as at construction.
    m_firstEvaluation = true;
    FrameInfo info = getSourceInfo().frameInfo;
    info.setMediaId(MediaId::RawMedia);
    IVideoFramePtr frame = MediaFactory::createMedia(FrameData(info));
    frame->setChangeTracker(makeChangeTracker(frame->getWidth(), frame->getHeight()));
    setOutputFrame(frame);
    m_blockmap = std::make_shared<MemoryBlockmap>(static_cast<int>(info.width()), static_cast<int>(info.height()),
                                                  getConfig().blockSize);
}

bool SoftwareDifferencer::perform(const IVideoFramePtr& input, const IVideoFramePtr& output, UpdateMode mode)
{
    if (!input)
        throw Utilities::Exception("SoftwareDifferencer::perform - Invalid input frame");
    SafePtr<IChangeTrackerPtr>(output->changeTracker())->clear();
    if (mode == UpdateMode::NoUpdate)
        return !frameHasChanges(*input) && !missedFrames();

    const auto& timer = (*m_trackers)[0];
    timer->startTimer();
    ensureChangeTracker(*input);
    if (input->changeTracker()->hasChanges() || missedFrames() || m_firstEvaluation) {
        m_blockmap->clear();
        compareUpdateImages(input, output);
        evalBlockmap(output);
    } else if (mode == UpdateMode::Full) {
        output->changeTracker()->markAllDirty();
    }
    timer->markTime();
    return true;
}

void SoftwareDifferencer::compareUpdateImages(const IVideoFramePtr& input, const IVideoFramePtr& output)
{
    m_blockmap->clear();
    const FrameOrderLock order(input.get(), output.get());
    VideoFrameAccessor in(input.get(), MapMode::Read, false);
    VideoFrameAccessor out(output.get(), MapMode::ReadWrite, false);
    BlockmapAccessor cells(*m_blockmap, MapMode::ReadWrite);
    const FrameData& src = in.readable();
    FrameData& dst = out.writable();
    // The block map covers the output frame, so the compared area never leaves it.
    const int width = static_cast<int>(std::min(input->getWidth(), output->getWidth()));
    const int height = static_cast<int>(std::min(input->getHeight(), output->getHeight()));
    const std::size_t flagStride = static_cast<std::size_t>(m_blockmap->getRowStride());
    // The whole compared area: a capturer's reported extents say that something changed, not
    // that nothing changed outside them.
    copyChangedBlocks(pixelsOf(src), pitchOf(src), reinterpret_cast<std::uint32_t*>(dst.bits()), pitchOf(dst),
                      static_cast<unsigned int>(width), static_cast<unsigned int>(height), m_blockmap->bits(),
                      flagStride);
}

void SoftwareDifferencer::compareImages(const IVideoFramePtr& input, const IVideoFramePtr& output) const
{
    if (!input || !output)
        throw Utilities::Exception("SoftwareDifferencer::compareImages - Invalid frame supplied");
    const FrameOrderLock order(input.get(), output.get());
    VideoFrameAccessor a(input.get(), MapMode::Read, false);
    VideoFrameAccessor b(output.get(), MapMode::Read, false);
    BlockmapAccessor cells(*m_blockmap, MapMode::ReadWrite);
    const unsigned int width =
        std::min({input->getWidth(), output->getWidth(), static_cast<unsigned int>(m_blockmap->getImageWidth())});
    const unsigned int height =
        std::min({input->getHeight(), output->getHeight(), static_cast<unsigned int>(m_blockmap->getImageHeight())});
    flagChangedBlocks(pixelsOf(a.readable()), pitchOf(a.readable()), pixelsOf(b.readable()), pitchOf(b.readable()),
                      width, height, m_blockmap->bits(), static_cast<std::size_t>(m_blockmap->getRowStride()));
}

void SoftwareDifferencer::compareRegions(const IVideoFramePtr& input, const IVideoFramePtr& output,
                                         const std::shared_ptr<RegionChangeTracker>& tracker)
{
    if (!input || !output || !tracker)
        throw Utilities::Exception("SoftwareDifferencer::compareRegions - Invalid frame or tracker supplied");
    std::vector<Utilities::_Box> boxes;
    bool whole = false;
    {
        const std::lock_guard<std::recursive_mutex> lock(Utilities::RegionAccess::m_regionMutex);
        const Utilities::_Region* region = tracker->getRegionPtr();
        if (region->data == nullptr) {
            boxes.push_back(region->extents);
        } else if (region->data == Utilities::brokenData) {
            whole = true;
        } else if (region->data->numRects > 0) {
            const Utilities::_Box* first = Utilities::regionBoxes(region->data);
            boxes.assign(first, first + region->data->numRects);
        }
    }
    m_blockmap->clear();
    const FrameOrderLock order(input.get(), output.get());
    VideoFrameAccessor in(input.get(), MapMode::Read, false);
    VideoFrameAccessor out(output.get(), MapMode::ReadWrite, false);
    BlockmapAccessor cells(*m_blockmap, MapMode::ReadWrite);
    const FrameData& src = in.readable();
    FrameData& dst = out.writable();
    const int width = static_cast<int>(std::min(input->getWidth(), output->getWidth()));
    const int height = static_cast<int>(std::min(input->getHeight(), output->getHeight()));
    if (whole)
        boxes.assign(1, Utilities::_Box{0, 0, static_cast<short>(std::min(width, 32767)),
                                        static_cast<short>(std::min(height, 32767))});
    const std::uint32_t* from = pixelsOf(src);
    std::uint32_t* to = reinterpret_cast<std::uint32_t*>(dst.bits());
    const std::size_t fromPitch = pitchOf(src), toPitch = pitchOf(dst);
    unsigned char* flags = m_blockmap->bits();
    const std::size_t flagStride = static_cast<std::size_t>(m_blockmap->getRowStride());
    const int blockSize = getConfig().blockSize;
    for (const Utilities::_Box& box : boxes) {
        const int x1 = std::max(0, int(box.x1)), x2 = std::min(width, int(box.x2));
        const int y1 = std::max(0, int(box.y1)), y2 = std::min(height, int(box.y2));
        for (int y = y1; y < y2; ++y) {
            const std::uint32_t* s = from + std::size_t(y) * fromPitch;
            std::uint32_t* d = to + std::size_t(y) * toPitch;
            unsigned char* flagRow = flags + std::size_t(y / blockSize) * flagStride;
            // Groups of eight from the first multiple of 8, single pixels at either end; a group
            // never crosses a block's edge, so one flag covers it.
            int x = x1;
            for (; x < x2 && (x % 8) != 0; ++x) {
                if (s[x] != d[x]) {
                    d[x] = s[x];
                    flagRow[x / blockSize] = 1;
                }
            }
            for (; x + 8 <= x2; x += 8) {
                if (std::memcmp(s + x, d + x, 8 * sizeof(std::uint32_t)) != 0) {
                    std::memcpy(d + x, s + x, 8 * sizeof(std::uint32_t));
                    flagRow[x / blockSize] = 1;
                }
            }
            for (; x < x2; ++x) {
                if (s[x] != d[x]) {
                    d[x] = s[x];
                    flagRow[x / blockSize] = 1;
                }
            }
        }
    }
}

void SoftwareDifferencer::evalBlockmap(const IVideoFramePtr& output)
{
    const IChangeTrackerPtr& tracker = output->changeTracker();
    if (m_firstEvaluation) {
        tracker->addDirty(0, 0, static_cast<int>(output->getWidth()), static_cast<int>(output->getHeight()));
        m_firstEvaluation = false;
        return;
    }
    tracker->update(m_blockmap);
}
