#include "SoftwareResizer.h"

#include "StreamSizing.h"

#include "platform/Ipp/IppImage.h"
#include "utilities/Exception.h"
#include "utilities/SafePtr.h"
#include "video/Frames/FrameOrderLock.h"
#include "video/Frames/IHardwareDevice.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <memory>

using namespace Platform::Ipp;

const std::string SoftwareResizer::s_statisticsName = "SoftwareResizer";
const std::string SoftwareResizer::s_processDataTrackerName = "ProcessFrame";

namespace {

struct IppFree {
    void operator()(void* p) const { ippsFree(p); }
};
using IppBuffer = std::unique_ptr<Ipp8u, IppFree>;

void check(IppStatus status, const char* what)
{
    if (status < 0)
        throw Utilities::Exception(std::string("SoftwareResizer::scaleFrame - ") + what + std::to_string(status));
}

} // namespace

SoftwareResizer::SoftwareResizer(ImageProcessorConfig config, IPSourceInfo source)
    : ImageProcessor(std::move(config), std::move(source)), m_trackers(makeProcessFrameTrackers(s_statisticsName))
{
    calculateOutputSize();
    createOutputFrame();
    // The image library picks its code paths for this processor here, not in the first frame's
    // call on a pipeline thread; the status says nothing to act on.
    ippInit();
}

std::string SoftwareResizer::name() const
{
    return "SoftwareResizer";
}

void SoftwareResizer::updateConfiguration()
{
    calculateOutputSize();
    createOutputFrame();
}

void SoftwareResizer::calculateOutputSize()
{
    const FrameInfo source = getSourceInfo().frameInfo;
    m_outputSize = source.getSize();
    const ImageProcessorConfig& config = getConfig();
    if (config.resolution == StreamResolution::SR_Source)
        return;
    const float ratio = config.aspectRatio != StreamAspectRatio::SA_Source
                            ? calculateRatio(config.aspectRatio)
                            : static_cast<float>(source.width()) / static_cast<float>(source.height());
    m_outputSize = calculateSize(config.resolution, ratio);
    if (source.orientation() == FrameOrientation::Rotated90 || source.orientation() == FrameOrientation::Rotated270)
        std::swap(m_outputSize.width, m_outputSize.height);
}

void SoftwareResizer::createOutputFrame()
{
    const IPSourceInfo source = getSourceInfo();
    FrameData data(source.frameInfo);
    data.setSize(m_outputSize, m_outputSize);
    data.setOrientation(FrameOrientation::Default);
    SafePtr<IHardwareDevicePtr> device(source.hardwareDevice);
    setOutputFrame(device->createFrame(data));
}

bool SoftwareResizer::perform(const IVideoFramePtr& input, const IVideoFramePtr& output, UpdateMode)
{
    const auto& timer = (*m_trackers)[0];
    timer->startTimer();
    scaleFrame(input, output);
    timer->markTime();
    return true;
}

void SoftwareResizer::scaleFrame(const IVideoFramePtr& input, const IVideoFramePtr& output) const
{
    if (!input)
        throw Utilities::Exception("SoftwareResizer::scaleFrame - Invalid input frame");
    if (!output)
        throw Utilities::Exception("SoftwareResizer::scaleFrame - Invalid output frame");
    requirePackedPixels(*input, "SoftwareResizer::scaleFrame");
    const FrameOrderLock order(input.get(), output.get());
    VideoFrameAccessor in(input.get(), MapMode::Read, false);
    VideoFrameAccessor out(output.get(), MapMode::Write, false);
    const FrameData& src = in.readable();
    FrameData& dst = out.writable();
    const IppiSize srcSize{static_cast<int>(input->getWidth()), static_cast<int>(input->getHeight())};
    const IppiSize dstSize{static_cast<int>(output->getWidth()), static_cast<int>(output->getHeight())};

    int stateSize = 0, initSize = 0;
    check(ippiResizeGetSize_8u(srcSize, dstSize, ippLinear, 0, &stateSize, &initSize), "Failed to Get the spec size: ");
    IppBuffer state(ippsMalloc_8u(stateSize));
    if (!state)
        throw Utilities::Exception("SoftwareResizer::scaleFrame - Failed to allocate memory for the spec");
    auto* resizeSpec = reinterpret_cast<IppiResizeSpec_32f*>(state.get());
    check(ippiResizeLinearInit_8u(srcSize, dstSize, resizeSpec), "Failed to initialise the resize state: ");
    int bufferSize = 0;
    check(ippiResizeGetBufferSize_8u(resizeSpec, dstSize, 4, &bufferSize), "Failed to get size for buffer: ");
    IppBuffer buffer(ippsMalloc_8u(bufferSize));
    if (!buffer)
        throw Utilities::Exception("SoftwareResizer::scaleFrame - Failed to allocate space for buffer");
    check(ippiResizeLinear_8u_C4R(src.bits(), static_cast<int>(src.bytesPerLine()), dst.bits(),
                                  static_cast<int>(dst.bytesPerLine()), IppiPoint{0, 0}, dstSize, ippBorderRepl,
                                  nullptr, resizeSpec, buffer.get()),
          "Failed to execute the resize: ");
}
