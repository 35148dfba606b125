/*
 * Passes each drawing call to the backend chosen for the frame, then reports the touched area to
 * the frame's change tracker. Drawing comes first, so an operation that throws marks nothing
 * dirty. Only the target frame is marked.
 */
#include "Painter.h"

#include "IVideoFrame.h"
#include "PainterBackendFactory.h"
#include "PainterPixels.h"

#include "utilities/Exception.h"

// The frame is kept as a plain pointer and used by later calls, so it must outlive the painter.
Painter::Painter(IVideoFrame* frame) : m_backend(PainterBackendFactory::createBackend(frame)), m_frame(frame) {}

void Painter::markDirty(int x, int y, int width, int height)
{
    // A frame without a tracker is drawn on all the same; the report is simply dropped.
    if (const IChangeTrackerPtr& tracker = m_frame->changeTracker())
        tracker->addDirty(x, y, width, height);
}

void Painter::markDirty(const Rectangle& area)
{
    // Turns the rectangle's edges into the position and size the tracker takes.
    markDirty(area.left, area.top, PainterPixels::clampedSpan(area.left, area.right),
              PainterPixels::clampedSpan(area.top, area.bottom));
}

void Painter::fill(unsigned int colour)
{
    // Goes through fillRect, which does the marking, so the whole frame is reported once.
    fillRect(Rectangle{0, 0, PainterPixels::frameWidth(*m_frame), PainterPixels::frameHeight(*m_frame)}, colour);
}

void Painter::fillRect(const Rectangle& area, unsigned int colour)
{
    m_backend->fillRect(area, colour);
    markDirty(area);
}

void Painter::clearRect(const Rectangle& area, unsigned char value)
{
    m_backend->clearRect(area, value);
    markDirty(area);
}

void Painter::drawRect(const Rectangle& area, unsigned int colour)
{
    m_backend->drawRect(area, colour);
    markDirty(area);
}

void Painter::blendRect(const Rectangle& area, unsigned int colour, float alpha)
{
    m_backend->blendRect(area, colour, alpha);
    markDirty(area);
}

void Painter::copyRect(const Rectangle& area, const Point& destination)
{
    m_backend->copyRect(area, destination);
    // Only the destination changes, so the source area's size is marked at the destination point:
    // copying left 10, top 5, right 30, bottom 15 to (100, 50) marks 20 x 10 pixels at (100, 50).
    markDirty(destination.x, destination.y, PainterPixels::clampedSpan(area.left, area.right),
              PainterPixels::clampedSpan(area.top, area.bottom));
}

void Painter::drawFrame(IVideoFrame* source, PaintOperation operation, const Rectangle& area, const Point& destination)
{
    // Checked before the source is asked for its media info, which would dereference the null
    // pointer.
    if (source == nullptr)
        throw Utilities::Exception("Painter::drawFrame - Invalid source frame supplied");
    const MediaInfo from = source->getMediaInfo();
    const MediaInfo to = m_frame->getMediaInfo();
    // The media id is left out of the comparison: two 8-bit BGRA frames go to drawFrame even if
    // one lives in an OpenGL texture and the other elsewhere. A difference in layout or bit depth
    // selects convertFrame.
    if (from.pixelLayout() == to.pixelLayout() && from.componentBits() == to.componentBits())
        m_backend->drawFrame(source, operation, area, destination);
    else
        m_backend->convertFrame(source, operation, area, destination);
    markDirty(destination.x, destination.y, PainterPixels::clampedSpan(area.left, area.right),
              PainterPixels::clampedSpan(area.top, area.bottom));
}

void Painter::drawFullColorImage(const SingleMaskImage& image, const Point& point)
{
    m_backend->drawFullColorImage(image, point);
    // Images carry their own width and height, so the marked area starts at the target point and
    // has the image's size.
    markDirty(point.x, point.y, image.width, image.height);
}

void Painter::drawMonochromeImage(IVideoFrame* backBuffer, const DoubleMaskImage& image,
                                  const Point& backBufferPosition, const Point& target)
{
    m_backend->drawMonochromeImage(backBuffer, image, backBufferPosition, target);
    // The area is placed by target; backBufferPosition goes to the backend alone and has no part
    // in the marking.
    markDirty(target.x, target.y, image.width, image.height);
}

void Painter::drawMaskedColorImage(IVideoFrame* backBuffer, const DoubleMaskImage& image,
                                   const Point& backBufferPosition, const Point& target)
{
    m_backend->drawMaskedColorImage(backBuffer, image, backBufferPosition, target);
    markDirty(target.x, target.y, image.width, image.height);
}

bool Painter::isGPUOptimized(PaintCommand command) const
{
    // Only asks the backend; nothing is drawn or marked.
    return m_backend->isGPUOptimized(command);
}
