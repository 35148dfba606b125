#pragma once

#include "Surfaces/IRenderResource.h"
#include "utilities/Geometry/Geometry.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace Utilities {
namespace Rendering {

// The newest picture handed to the renderer, kept in the texture's layout (four bytes a pixel,
// rows packed), with every rectangle changed since the view last took it. A producer never waits
// for the view: a picture put while the one before was not yet taken replaces it, and the changes
// of both are kept, so the next paint shows the newest picture whole and uploads only what moved.
//
// Threads: put on any producer thread, take on the UI thread; both hold the one mutex only for
// their own copies, never across a paint.
class SurfaceHandOver {
public:
    using Rectangle = Utilities::Geometry::Rectangle;

    // Past this many rectangles the changes are kept as their bounding box.
    static constexpr std::size_t kMaximumRectangles = 64;

    // What take hands its callback; valid only during the call.
    struct Picture {
        const unsigned char* pixels;
        std::size_t pitch;
        unsigned int width;
        unsigned int height;
        SurfaceAttributes attributes;
        // The whole picture changed (the first one, a new size, a surface without usable changes).
        bool whole;
        // Within the picture and not empty; meaningless when whole.
        const std::vector<Rectangle>& changed;
    };

    // Copies the surface's picture of its attributes' size: only its change tracker's dirty areas
    // when trackChanges is set and the tracker reports changes, the whole picture otherwise. The
    // caller must be the only user of the tracker meanwhile. Returns false, logging the reason and
    // changing nothing, for a surface without a readable frame or with one smaller than its
    // attributes.
    bool put(const IRenderResourcePtr& surface, bool trackChanges);
    // When a picture was put since the last take: runs use with it under the lock, forgets the
    // changes and returns true. Otherwise returns false without calling use.
    bool take(const std::function<void(const Picture&)>& use);
    // The next take hands the whole picture over again (a new context has lost the texture);
    // nothing before the first put.
    void retakeWhole();

private:
    std::mutex m_mutex;
    std::vector<unsigned char> m_pixels;
    unsigned int m_width = 0;
    unsigned int m_height = 0;
    SurfaceAttributes m_attributes;
    std::vector<Rectangle> m_changed;
    bool m_whole = false;
    bool m_fresh = false;
};

} // namespace Rendering
} // namespace Utilities
