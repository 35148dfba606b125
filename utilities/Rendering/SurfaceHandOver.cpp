/*
 * Keeps a tightly packed copy of the latest picture, four bytes a pixel, for a consumer that may
 * run less often than the producer. put copies a surface's changed areas, or all of it, and adds
 * them to what is still to be taken; take lends the copy with those areas to a callback and then
 * resets the marks. retakeWhole offers the kept picture again in full. One mutex guards the
 * pixels, the size and the marks.
 */
#include "SurfaceHandOver.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "video/Frames/IChangeTracker.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <algorithm>
#include <cstring>

namespace Utilities {
namespace Rendering {

namespace {

// An area from x = -10 to 50 on a picture 40 wide becomes 0 to 40. One wholly outside comes back
// with a width or height of zero or less, which trackedAreas drops.
SurfaceHandOver::Rectangle clippedToPicture(const SurfaceHandOver::Rectangle& area, unsigned int width,
                                            unsigned int height)
{
    return SurfaceHandOver::Rectangle{std::max(area.left, 0), std::max(area.top, 0),
                                      std::min(area.right, static_cast<int>(width)),
                                      std::min(area.bottom, static_cast<int>(height))};
}

// The areas of the picture to copy; empty for the whole picture.
std::vector<SurfaceHandOver::Rectangle> trackedAreas(IVideoFrame& frame, unsigned int width, unsigned int height)
{
    std::vector<SurfaceHandOver::Rectangle> areas;
    const IChangeTrackerPtr& tracker = frame.changeTracker();
    if (!tracker || !tracker->hasChanges())
        return areas;
    for (const SurfaceHandOver::Rectangle& area : tracker->getDirtyAreas()) {
        const SurfaceHandOver::Rectangle inside = clippedToPicture(area, width, height);
        if (inside.width() > 0 && inside.height() > 0)
            areas.push_back(inside);
    }
    return areas;
}

// Source and target use the same coordinates but may differ in row length, so each row's start is
// worked out from its own pitch. The area must already lie inside both pictures.
void copyPictureArea(unsigned char* to, std::size_t toPitch, const unsigned char* from, std::size_t fromPitch,
                     const SurfaceHandOver::Rectangle& area)
{
    const std::size_t rowBytes = static_cast<std::size_t>(area.width()) * 4;
    const std::size_t offset = static_cast<std::size_t>(area.left) * 4;
    for (int row = area.top; row < area.bottom; ++row)
        std::memcpy(to + static_cast<std::size_t>(row) * toPitch + offset,
                    from + static_cast<std::size_t>(row) * fromPitch + offset, rowBytes);
}

} // namespace

bool SurfaceHandOver::put(const IRenderResourcePtr& surface, bool trackChanges)
{
    if (!surface)
        return false;
    const SurfaceAttributes attributes = surface->getAttributes();
    const IVideoFramePtr frame = surface->getFrame();
    if (!frame) {
        LOG_ERROR("Renderer hand-over: the surface has no frame; not shown");
        return false;
    }
    try {
        VideoFrameAccessor access(frame.get(), MapMode::Read, true);
        const FrameData& data = access.readable();
        const unsigned int width = attributes.width, height = attributes.height;
        // Checked before any member changes, so a refused surface leaves the earlier picture ready
        // to take. A frame larger than the surface is accepted and its top-left part used; a width
        // of 100 needs rows of at least 400 bytes.
        if (frame->getWidth() < width || frame->getHeight() < height || !data.bits() ||
            data.bytesPerLine() < std::size_t{width} * 4) {
            LOG_ERROR("Renderer hand-over: frame of "
                      << frame->getWidth() << "x" << frame->getHeight() << " with " << data.bytesPerLine()
                      << " bytes a row is smaller than the surface of " << width << "x" << height << "; not shown");
            return false;
        }
        const std::vector<SurfaceHandOver::Rectangle> areas =
            trackChanges ? trackedAreas(*frame, width, height) : std::vector<SurfaceHandOver::Rectangle>{};
        const std::size_t pitch = std::size_t{width} * 4;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (width != m_width || height != m_height) {
            m_pixels.assign(pitch * height, 0);
            m_width = width;
            m_height = height;
            m_whole = true;
        }
        m_attributes = attributes;
        if (areas.empty()) {
            copyPictureArea(m_pixels.data(), pitch, data.bits(), data.bytesPerLine(),
                            SurfaceHandOver::Rectangle{0, 0, static_cast<int>(width), static_cast<int>(height)});
            m_whole = true;
        } else {
            for (const SurfaceHandOver::Rectangle& area : areas)
                copyPictureArea(m_pixels.data(), pitch, data.bits(), data.bytesPerLine(), area);
            // While the whole picture is still to be taken, single areas add nothing. Otherwise
            // they are appended, so areas from several puts before one take are all kept.
            if (!m_whole)
                m_changed.insert(m_changed.end(), areas.begin(), areas.end());
        }
        // Above the limit the list shrinks to one box around all its areas: 0, 0, 10, 10 and 90,
        // 90, 100, 100 become 0, 0, 100, 100. That marks more than changed, but never less.
        if (m_whole)
            m_changed.clear();
        else if (m_changed.size() > kMaximumRectangles)
            m_changed.assign(1, Utilities::Geometry::boundingBox(m_changed));
        m_fresh = true;
    } catch (const Utilities::Exception& e) {
        LOG_ERROR("Renderer hand-over: the surface's frame cannot be read: " << e.what());
        return false;
    }
    return true;
}

bool SurfaceHandOver::take(const std::function<void(const Picture&)>& use)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_fresh)
        return false;
    // The callback runs under the lock and gets a pointer into m_pixels, so it must not keep the
    // pointer or call this object's methods. If it throws, the marks stay and the next take offers
    // the same picture.
    use(Picture{m_pixels.data(), std::size_t{m_width} * 4, m_width, m_height, m_attributes, m_whole, m_changed});
    m_changed.clear();
    m_whole = false;
    m_fresh = false;
    return true;
}

void SurfaceHandOver::retakeWhole()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Before the first put there is no picture to offer again.
    if (m_width == 0 || m_height == 0)
        return;
    m_whole = true;
    m_changed.clear();
    m_fresh = true;
}

} // namespace Rendering
} // namespace Utilities
