/*
 * Keeps one video frame and a painter that points into it. Drawing goes through the painter, while
 * updates and bitmap copies use the legacy blit over the mapped pixels. A surface built from
 * parameters has no frame until setAttributes or copy gives it one. When the frame is replaced,
 * the painter is dropped first and initializeFrameResources builds a new one. The mutex has to be
 * recursive because locked methods call one another, as update calls getPixelStride, which calls
 * getBytesPerLine.
 */
#include "VideoFrameResource.h"

#include "DataWrapperBitmap.h"
#include "utilities/Bitmap/BitmapUtilities.h"
#include "utilities/Bitmap/ReceiverBitmapFactory.h"
#include "utilities/Exception.h"
#include "video/Frames/BlockmapChangeTracker.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"
#include "video/Frames/Painter.h"

#include <algorithm>

namespace Utilities {
namespace Rendering {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

Painter::Rectangle painterRect(const ColorRect& rect)
{
    return Painter::Rectangle::fromXYWH(rect.x, rect.y, rect.width, rect.height);
}

} // namespace

VideoFrameResource::VideoFrameResource(std::shared_ptr<SurfaceCreateParams> params)
{
    // The cast yields null for a null pointer too, so a missing object and one of another kind end
    // in the same exception.
    auto frameParams = std::dynamic_pointer_cast<VideoFrameResourceCreationParams>(params);
    if (!frameParams)
        throw Utilities::Exception("Incorrect video parameters supplied");
    m_attributes = frameParams->attributes;
    m_mediaId = frameParams->mediaId;
    m_device = frameParams->device;
}

// Size and type come from the frame and the other attributes keep their defaults. The frame is
// neither mapped nor given a tracker here, so drawing does nothing until it is mapped.
VideoFrameResource::VideoFrameResource(IVideoFramePtr frame) : m_frame(std::move(frame))
{
    requireFrame();
    m_attributes.width = m_frame->getWidth();
    m_attributes.height = m_frame->getHeight();
    m_attributes.type = surfaceTypeForMediaId(m_frame->getMediaId());
    m_mediaId = m_frame->getMediaId();
    m_painter = std::make_shared<Painter>(m_frame.get());
}

// The painter points into the frame, so it goes first.
VideoFrameResource::~VideoFrameResource()
{
    m_painter.reset();
}

void VideoFrameResource::requireFrame() const
{
    if (!m_frame)
        throw Utilities::Exception("No valid frame created");
}

// Throws without a frame but returns false for an unmapped one, which is why drawing methods fail
// loudly in the first case and do nothing in the second. Callers already hold the mutex.
bool VideoFrameResource::drawable() const
{
    requireFrame();
    return m_frame->isMapped() && m_painter;
}

void VideoFrameResource::fill(const Color& color)
{
    Lock lock(m_mutex);
    if (drawable())
        m_painter->fill(color.packed());
}

void VideoFrameResource::copyRect(int dstX, int dstY, unsigned int width, unsigned int height, int srcX, int srcY)
{
    Lock lock(m_mutex);
    // The painter takes the source rectangle first and then the destination point, the reverse of
    // this method's parameters.
    if (drawable())
        m_painter->copyRect(Painter::Rectangle::fromXYWH(srcX, srcY, static_cast<int>(width), static_cast<int>(height)),
                            Painter::Point{dstX, dstY});
}

SurfaceAttributes VideoFrameResource::getAttributes()
{
    Lock lock(m_mutex);
    return m_attributes;
}

void VideoFrameResource::setAttributes(const SurfaceAttributes& attributes)
{
    Lock lock(m_mutex);
    // Stored first, because recreateNeeded and createFrame read the wanted size from m_attributes.
    m_attributes = attributes;
    if (recreateNeeded())
        createFrame();
    // Runs even when the frame is kept: the pixels stay, but dirty areas recorded so far go away
    // with the old tracker.
    initializeFrameResources();
}

bool VideoFrameResource::recreateNeeded() const
{
    Lock lock(m_mutex);
    return !m_frame || m_frame->getWidth() != m_attributes.width || m_frame->getHeight() != m_attributes.height;
}

void VideoFrameResource::createFrame()
{
    // Four bytes a pixel, matching the 32-bit depth that update and getAsBitmap give their
    // wrappers. The memory kind is chosen by m_mediaId, which the constructor set.
    const MediaInfo media(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::Any);
    auto info = createFrameInfo(m_attributes.width, m_attributes.height, media);
    // Must go before the assignment below can release the old frame, which the painter still
    // points into.
    m_painter.reset();
    m_frame = MediaFactory::createMedia(m_mediaId, info, m_device);
}

void VideoFrameResource::initializeFrameResources()
{
    // Without cpuAccess a frame that is not mapped stays so, and drawing on it does nothing.
    // Clearing cpuAccess later does not unmap a frame that is already mapped.
    if (!m_frame->isMapped() && m_attributes.cpuAccess)
        m_frame->map(MapMode::Write);
    // The tracker has the frame's size and works in blocks of 16, so a change at (20, 20) is
    // reported from (16, 16).
    m_frame->setChangeTracker(std::make_shared<BlockmapChangeTracker>(static_cast<int>(m_frame->getWidth()),
                                                                      static_cast<int>(m_frame->getHeight()),
                                                                      FrameOrientation::Default, Resolution16));
    m_painter = std::make_shared<Painter>(m_frame.get());
}

// Lets a caller that wrote pixels itself, for instance through getBits, record the change. A
// wrapped frame may have no tracker; then nothing is recorded.
void VideoFrameResource::notifyOfUpdate(int x, int y, unsigned int width, unsigned int height)
{
    Lock lock(m_mutex);
    requireFrame();
    if (const auto& tracker = m_frame->changeTracker())
        tracker->addDirty(x, y, static_cast<int>(width), static_cast<int>(height));
}

void VideoFrameResource::update(int x, int y, unsigned int width, unsigned int height, const RawBitmapData& data,
                                BLEND_OP op)
{
    Lock lock(m_mutex);
    requireFrame();
    if (!data.bits)
        throw Utilities::Exception("Source data is invalid");
    // Checked after the null test, so null bits throw even while the frame is unmapped.
    if (!m_frame->isMapped())
        return;
    const unsigned int surfaceWidth = m_frame->getWidth(), surfaceHeight = m_frame->getHeight();
    // A start outside the surface leaves nothing to write; the blit clips the rest against both
    // bitmaps, so a source smaller than the given size is never overread.
    if (x < 0 || y < 0 || static_cast<unsigned int>(x) >= surfaceWidth || static_cast<unsigned int>(y) >= surfaceHeight)
        return;
    // The check above guarantees x is below surfaceWidth, so the unsigned subtraction cannot wrap.
    // On a surface 8 wide, x = 6 and width = 4 give min(4, 8 - 6) = 2.
    width = std::min(width, surfaceWidth - static_cast<unsigned int>(x));
    height = std::min(height, surfaceHeight - static_cast<unsigned int>(y));
    // The wrapper takes a mutable pointer, hence the cast; this bitmap is only the source of the
    // blit.
    DataWrapperBitmap source(data.width, data.height, data.bitsPerPixel, data.pixelStride,
                             const_cast<unsigned char*>(data.bits));
    DataWrapperBitmap target(static_cast<int>(surfaceWidth), static_cast<int>(surfaceHeight), 32,
                             static_cast<int>(getPixelStride()), getBits());
    const auto rop = op == ALPHA_BLEND ? Utilities::Bitmap::AlphaBlend : Utilities::Bitmap::Copy;
    BitmapUtilities::bltBitmapToBitmap(&source, &target, rop, 0, 0, x, y, static_cast<int>(width),
                                       static_cast<int>(height));
}

void VideoFrameResource::fillRect(const ColorRect& rect)
{
    Lock lock(m_mutex);
    if (drawable())
        m_painter->fillRect(painterRect(rect), rect.color.packed());
}

void VideoFrameResource::drawRect(const ColorRect& rect)
{
    Lock lock(m_mutex);
    if (drawable())
        m_painter->drawRect(painterRect(rect), rect.color.packed());
}

void VideoFrameResource::copyFromSurface(int x, int y, unsigned int width, unsigned int height,
                                         const std::shared_ptr<IRenderResource>& other)
{
    Lock lock(m_mutex);
    requireFrame();
    auto source = std::dynamic_pointer_cast<VideoFrameResource>(other);
    // The shared pointer keeps the source frame alive during the draw, even if the other surface
    // replaces its frame once getFrame has released that surface's mutex.
    IVideoFramePtr sourceFrame = source ? source->getFrame() : nullptr;
    if (!sourceFrame)
        throw Utilities::Exception("Other frame is not initialized");
    if (drawable())
        m_painter->drawFrame(sourceFrame.get(), PaintOperation::Copy,
                             Painter::Rectangle::fromXYWH(x, y, static_cast<int>(width), static_cast<int>(height)),
                             Painter::Point{x, y});
}

unsigned char* VideoFrameResource::getBits()
{
    Lock lock(m_mutex);
    requireFrame();
    return m_frame->getWritableVideoData().bits();
}

unsigned int VideoFrameResource::getBytesPerLine()
{
    Lock lock(m_mutex);
    requireFrame();
    return static_cast<unsigned int>(m_frame->getReadableVideoData().bytesPerLine());
}

unsigned int VideoFrameResource::getPixelStride()
{
    Lock lock(m_mutex);
    requireFrame();
    const int bytesPerPixel = m_frame->getMediaInfo().getBytesPerPixel();
    // Uses the real row length, which may exceed the width: a row of 144 bytes at 4 bytes a pixel
    // gives 36. A byte count that is not positive gives 0 instead of a division by zero.
    return bytesPerPixel > 0 ? getBytesPerLine() / static_cast<unsigned int>(bytesPerPixel) : 0;
}

std::shared_ptr<Utilities::Bitmap> VideoFrameResource::getAsBitmap(int x, int y, unsigned int width,
                                                                   unsigned int height)
{
    Lock lock(m_mutex);
    requireFrame();
    // Created before the mapping is checked, so an unmapped frame still returns a bitmap of the
    // requested size, with nothing copied into it.
    std::shared_ptr<Utilities::Bitmap> bitmap(Utilities::ReceiverBitmapFactory(false).createReceiverBitmap(
        static_cast<int>(width), static_cast<int>(height), 32));
    if (m_frame->isMapped() && getBits()) {
        DataWrapperBitmap source(static_cast<int>(m_frame->getWidth()), static_cast<int>(m_frame->getHeight()), 32,
                                 static_cast<int>(getPixelStride()), getBits());
        BitmapUtilities::bltBitmapToBitmap(&source, bitmap.get(), Utilities::Bitmap::Copy, x, y, 0, 0,
                                           static_cast<int>(width), static_cast<int>(height));
    }
    return bitmap;
}

// Returns null instead of throwing when there is no frame; copyFromSurface relies on that to
// report its own error.
IVideoFramePtr VideoFrameResource::getFrame()
{
    Lock lock(m_mutex);
    return m_frame;
}

std::shared_ptr<IRenderResource> VideoFrameResource::copy()
{
    Lock lock(m_mutex);
    requireFrame();
    auto params = std::make_shared<VideoFrameResourceCreationParams>(m_attributes.type, m_attributes.width,
                                                                     m_attributes.height, m_device);
    auto result = std::make_shared<VideoFrameResource>(params);
    // The parameters carry only type and size, so blending, scaling and placement are copied here.
    // This must precede copyFrame, whose initialization reads cpuAccess.
    result->m_attributes = m_attributes;
    result->copyFrame(m_frame);
    return result;
}

void VideoFrameResource::copyFrame(const IVideoFramePtr& source)
{
    Lock lock(m_mutex);
    m_painter.reset();
    m_frame = source->copyFrame();
    // Gives the copied frame its own tracker and painter, so later changes to either surface are
    // recorded separately.
    initializeFrameResources();
}

void VideoFrameResource::updateGPUSurface()
{
    Lock lock(m_mutex);
    requireFrame();
    // An unmapped frame stays unmapped. After a remap, fetch the pointer from getBits again, as
    // the old one may no longer hold.
    if (m_frame->isMapped()) {
        m_frame->unmap();
        m_frame->map(MapMode::Write);
    }
}

// The painter is kept, so mapping the frame again through getFrame is enough to make drawing work.
void VideoFrameResource::unmap()
{
    Lock lock(m_mutex);
    requireFrame();
    if (m_frame->isMapped())
        m_frame->unmap();
}

} // namespace Rendering
} // namespace Utilities
