#include "VideoFramePool.h"

#include "VideoPoolReferenceCheckout.h"

#include "utilities/Exception.h"
#include "video/Frames/FrameData.h"
#include "video/Frames/IHardwareDevice.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/VideoPoolResourceRing.h"

namespace {

constexpr std::chrono::milliseconds kReferenceCheckoutTimeout(250);

[[noreturn]] void refuse(const char* message)
{
    throw Utilities::Exception(std::string("VideoFramePool::VideoFramePool - ") + message);
}

} // namespace

VideoFramePool::VideoFramePool(const FrameData& data, IHardwareDevicePtr device)
    : m_frameInfo(static_cast<const FrameInfo&>(data)), m_device(std::move(device)),
      m_ring(std::make_shared<VideoPoolResourceRing>()), m_reference(std::make_shared<IVideoFramePtr>())
{
    if (!m_device)
        refuse("Invalid hardware device");
    m_ring->checkin(m_device->createFrame(data));
}

VideoFramePool::VideoFramePool(IVideoFramePtr frame)
    : m_ring(std::make_shared<VideoPoolResourceRing>()), m_reference(std::make_shared<IVideoFramePtr>())
{
    if (!frame)
        refuse("Invalid frame supplied to video pool");
    m_frameInfo = frame->getFrameInfo();
    m_device = frame->getAttachedHardwareDevice();
    m_ring->checkin(std::move(frame));
}

VideoFramePool::VideoFramePool(const std::vector<IVideoFramePtr>& frames)
    : m_ring(std::make_shared<VideoPoolResourceRing>()), m_reference(std::make_shared<IVideoFramePtr>())
{
    if (frames.empty() || !frames.front())
        refuse("No frames supplied in vector");
    m_frameInfo = frames.front()->getFrameInfo();
    m_device = frames.front()->getAttachedHardwareDevice();
    for (const IVideoFramePtr& frame : frames)
        checkinMatching(frame);
}

VideoFramePool::~VideoFramePool() = default;

void VideoFramePool::checkinMatching(const IVideoFramePtr& frame)
{
    if (!frame || !m_device || !m_device->isSameDevice(frame->getAttachedHardwareDevice()))
        throw Utilities::Exception("Frame devices don't match");
    if (frame->getFrameInfo() != m_frameInfo)
        refuse("Frames don't have matching info");
    m_ring->checkin(frame);
}

VideoPoolCheckout VideoFramePool::checkout(std::chrono::milliseconds timeout)
{
    return m_ring->checkout(timeout);
}

std::shared_ptr<VideoPoolReferenceCheckout> VideoFramePool::checkoutWithReference()
{
    if (!*m_reference)
        allocatedReference();
    return std::make_shared<VideoPoolReferenceCheckout>(m_ring->checkout(kReferenceCheckoutTimeout), m_reference);
}

const FrameInfo& VideoFramePool::getFrameInfo() const
{
    return m_frameInfo;
}

IHardwareDevicePtr VideoFramePool::getHardwareDevice()
{
    return m_device;
}

bool VideoFramePool::increasePoolSize(std::size_t n)
{
    return m_ring->createFrames(n);
}

void VideoFramePool::decreasePoolSize(std::size_t n)
{
    m_ring->removeFrames(n);
}

void VideoFramePool::operateOnFrames(std::function<void(const IVideoFramePtr&)> fn)
{
    m_ring->operateOnFrames(fn);
    if (*m_reference)
        fn(*m_reference);
}

void VideoFramePool::allocatedReference()
{
    *m_reference = m_device->createFrame(FrameData(m_frameInfo));
}

bool VideoFramePool::hasReference() const
{
    return *m_reference != nullptr;
}

void VideoFramePool::allowSwaps(bool allowed)
{
    m_swapsAllowed = allowed;
}

bool VideoFramePool::swapsAllowed() const
{
    return m_swapsAllowed;
}

bool VideoFramePool::readyForCheckout()
{
    return m_ring->isNextFrameReady();
}

std::size_t VideoFramePool::freeFrames() const
{
    return m_ring->freeFrames();
}
