#include "SoftwareRotator.h"

#include "platform/Ipp/IppImage.h"
#include "utilities/Exception.h"
#include "utilities/SafePtr.h"
#include "video/Frames/FrameOrderLock.h"
#include "video/Frames/IHardwareDevice.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <functional>

using namespace Platform::Ipp;

const std::string SoftwareRotator::s_statisticsName = "SoftwareRotator";
const std::string SoftwareRotator::s_processDataTrackerName = "ProcessFrame";

namespace {

bool turnsSideways(FrameOrientation orientation)
{
    return orientation == FrameOrientation::Rotated90 || orientation == FrameOrientation::Rotated270;
}

std::string sizeText(const IVideoFrame& frame)
{
    return std::to_string(frame.getWidth()) + " x " + std::to_string(frame.getHeight());
}

// Both frames mapped and locked for the call; the pixels, steps and input size handed on.
using Turn = std::function<IppStatus(const Ipp32s* src, int srcStep, Ipp32s* dst, int dstStep, IppiSize size)>;

void turn(const IVideoFramePtr& input, const IVideoFramePtr& output, bool sideways, const Turn& call)
{
    const unsigned int wantedWidth = sideways ? input->getHeight() : input->getWidth();
    const unsigned int wantedHeight = sideways ? input->getWidth() : input->getHeight();
    if (output->getWidth() != wantedWidth || output->getHeight() != wantedHeight)
        throw Utilities::Exception("SoftwareRotator::perform - Input frame of " + sizeText(*input) +
                                   " does not fit the output frame of " + sizeText(*output));
    const FrameOrderLock order(input.get(), output.get());
    VideoFrameAccessor in(input.get(), MapMode::Read, false);
    VideoFrameAccessor out(output.get(), MapMode::Write, false);
    const FrameData& src = in.readable();
    FrameData& dst = out.writable();
    const IppStatus status = call(reinterpret_cast<const Ipp32s*>(src.bits()), static_cast<int>(src.bytesPerLine()),
                                  reinterpret_cast<Ipp32s*>(dst.bits()), static_cast<int>(dst.bytesPerLine()),
                                  IppiSize{static_cast<int>(input->getWidth()), static_cast<int>(input->getHeight())});
    if (status < 0)
        throw Utilities::Exception("SoftwareRotator::perform - Failed to rotate the frame: " + std::to_string(status));
}

} // namespace

SoftwareRotator::SoftwareRotator(ImageProcessorConfig config, IPSourceInfo source)
    : ImageProcessor(std::move(config), std::move(source)), m_trackers(makeProcessFrameTrackers(s_statisticsName))
{
    createOutputPool();
    // The image library picks its code paths for this processor here, not in the first frame's
    // call on a pipeline thread; the status says nothing to act on.
    ippInit();
}

std::string SoftwareRotator::name() const
{
    return "SoftwareRotator";
}

void SoftwareRotator::updateConfiguration()
{
    createOutputPool();
}

void SoftwareRotator::createOutputPool()
{
    const IPSourceInfo source = getSourceInfo();
    FrameInfo info = source.frameInfo;
    FrameInfo::Size size = info.getSize();
    if (turnsSideways(info.orientation()))
        std::swap(size.width, size.height);
    info.setSize(size, size);
    info.setOrientation(FrameOrientation::Default);
    SafePtr<IHardwareDevicePtr> device(source.hardwareDevice);
    setOutputFrame(device->createFrame(FrameData(info)));
}

bool SoftwareRotator::perform(const IVideoFramePtr& input, const IVideoFramePtr& output, UpdateMode)
{
    const auto& timer = (*m_trackers)[0];
    timer->startTimer();
    if (!input)
        throw Utilities::Exception("SoftwareRotator::perform - Invalid input frame");
    if (!output)
        throw Utilities::Exception("SoftwareRotator::perform - Invalid output frame");
    if (input->getOrientation() != FrameOrientation::Default)
        requirePackedPixels(*input, "SoftwareRotator::perform");
    switch (input->getOrientation()) {
    case FrameOrientation::Rotated270:
        rotate270(input, output);
        break;
    case FrameOrientation::Rotated180:
        rotate180(input, output);
        break;
    case FrameOrientation::Rotated90:
        rotate90(input, output);
        break;
    default:
        input->copyChangesTo(output);
        break;
    }
    timer->markTime();
    return true;
}

// A quarter turn clockwise is the transpose of the picture read from its last row upwards.
void SoftwareRotator::rotate90(const IVideoFramePtr& input, const IVideoFramePtr& output) const
{
    turn(input, output, true, [](const Ipp32s* src, int srcStep, Ipp32s* dst, int dstStep, IppiSize size) {
        const auto* last =
            reinterpret_cast<const Ipp8u*>(src) + static_cast<std::ptrdiff_t>(srcStep) * (size.height - 1);
        return ippiTranspose_32s_C1R(reinterpret_cast<const Ipp32s*>(last), -srcStep, dst, dstStep, size);
    });
}

void SoftwareRotator::rotate180(const IVideoFramePtr& input, const IVideoFramePtr& output) const
{
    turn(input, output, false, [](const Ipp32s* src, int srcStep, Ipp32s* dst, int dstStep, IppiSize size) {
        return ippiMirror_32s_C1R(src, srcStep, dst, dstStep, size, ippAxsBoth);
    });
}

// A quarter turn counter-clockwise is the transpose written from the output's last row upwards,
// in one pass without a scratch picture.
void SoftwareRotator::rotate270(const IVideoFramePtr& input, const IVideoFramePtr& output) const
{
    turn(input, output, true, [](const Ipp32s* src, int srcStep, Ipp32s* dst, int dstStep, IppiSize size) {
        auto* last = reinterpret_cast<Ipp8u*>(dst) + static_cast<std::ptrdiff_t>(dstStep) * (size.width - 1);
        return ippiTranspose_32s_C1R(src, srcStep, reinterpret_cast<Ipp32s*>(last), -dstStep, size);
    });
}
