#include "ImageProcessor.h"

#include "utilities/Exception.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "video/Frames/BlockmapChangeTracker.h"
#include "video/Frames/NullChangeTracker.h"

ImageProcessor::ImageProcessor(ImageProcessorConfig config, IPSourceInfo source)
    : m_config(std::move(config)), m_source(std::move(source)), m_statistics("ImageProcessors", m_config.statistics)
{
}

ImageProcessor::~ImageProcessor() = default;

FrameInfo ImageProcessor::getFrameInfo() const
{
    if (!m_outputFrame)
        throw Utilities::Exception("Output frame not created by implementer: " + name());
    return m_outputFrame->getFrameInfo();
}

IHardwareDevicePtr ImageProcessor::getHardwareDevice() const
{
    if (!m_outputFrame)
        throw Utilities::Exception("Output frame not created by implementer: " + name());
    return m_outputFrame->getAttachedHardwareDevice();
}

VideoPoolCheckout ImageProcessor::run(VideoPoolCheckout input, unsigned long long frameId, UpdateMode mode)
{
    setCurrentFrameId(frameId);
    if (perform(input.getFrame(), m_outputFrame, mode))
        updateLastFrameId();
    return VideoPoolCheckout(m_outputFrame, {});
}

const ImageProcessorConfig& ImageProcessor::getConfig() const
{
    return m_config;
}

IPSourceInfo ImageProcessor::updateConfiguration(IPSourceInfo source)
{
    m_source = std::move(source);
    updateConfiguration();
    return getOutputInfo();
}

void ImageProcessor::updateConfiguration() {}

IPSourceInfo ImageProcessor::getOutputInfo() const
{
    return IPSourceInfo{getFrameInfo(), getHardwareDevice()};
}

IPSourceInfo ImageProcessor::getSourceInfo() const
{
    return m_source;
}

std::vector<MediaOptions> ImageProcessor::packedPixelFormats()
{
    return {MediaOptions{{PixelLayout::BGRA, PixelLayout::RGBA}, {ComponentBits::Bits_8}, {MediaId::Any}}};
}

Utilities::StatisticsPtr ImageProcessor::stats() const
{
    return m_statistics.statsNode();
}

std::unique_ptr<Utilities::ExecutionDataTrackerHelper>
ImageProcessor::makeProcessFrameTrackers(const std::string& name) const
{
    auto trackers = std::make_unique<Utilities::ExecutionDataTrackerHelper>(name, stats());
    trackers->addExecutionTracker("ProcessFrame",
                                  std::make_shared<Utilities::Math::SampleWindowMovingAverage>(
                                      Utilities::ExecutionDataTrackerHelper::s_defaultSampleSize),
                                  nullptr);
    return trackers;
}

IChangeTrackerPtr ImageProcessor::makeChangeTracker(unsigned int width, unsigned int height) const
{
    return std::make_shared<BlockmapChangeTracker>(static_cast<int>(width), static_cast<int>(height),
                                                   FrameOrientation::Default,
                                                   static_cast<ChangeResolution>(m_config.blockSize));
}

void ImageProcessor::ensureChangeTracker(IVideoFrame& frame) const
{
    const IChangeTrackerPtr& tracker = frame.changeTracker();
    if (tracker && !dynamic_cast<NullChangeTracker*>(tracker.get()))
        return;
    IChangeTrackerPtr fresh = makeChangeTracker(frame.getWidth(), frame.getHeight());
    fresh->markAllDirty();
    frame.setChangeTracker(std::move(fresh));
}

bool ImageProcessor::frameHasChanges(const IVideoFrame& frame)
{
    const IChangeTrackerPtr& tracker = frame.changeTracker();
    return !tracker || tracker->hasChanges();
}

void ImageProcessor::requirePackedPixels(const IVideoFrame& frame, const char* where)
{
    const MediaInfo media = frame.getMediaInfo();
    const bool packed = media.pixelLayout() == PixelLayout::BGRA || media.pixelLayout() == PixelLayout::RGBA;
    if (!packed || media.componentBits() != ComponentBits::Bits_8)
        throw Utilities::Exception(std::string(where) + " - Frame is not 8-bit BGRA or RGBA");
}
