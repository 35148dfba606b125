#include "SoftwareDifferencer.h"

#include "BlockDifference.h"

#include "utilities/Exception.h"
#include "utilities/SafePtr.h"
#include "video/Frames/BlockmapAccessor.h"
#include "video/Frames/FrameOrderLock.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <algorithm>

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
    if (input->changeTracker()->hasChanges() || missedFrames()) {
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
    const unsigned int width = std::min(input->getWidth(), output->getWidth());
    const unsigned int height = std::min(input->getHeight(), output->getHeight());
    copyChangedBlocks(pixelsOf(src), pitchOf(src), reinterpret_cast<std::uint32_t*>(dst.bits()), pitchOf(dst), width,
                      height, m_blockmap->bits(), static_cast<std::size_t>(m_blockmap->getRowStride()));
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
