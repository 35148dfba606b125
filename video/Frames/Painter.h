#pragma once

#include "IPainterBackend.h"

#include <memory>

// Draws into one target frame through the backend the factory chooses for it, then marks what it
// touched in the target's change tracker (when it has one), so later copies and uploads see the
// change. Nothing is marked when the backend throws.
//
// No lock of its own: each operation holds its frames mapped and locked for its length; the mark
// after it runs under whatever lock the caller holds. The target is not owned and must outlive
// the painter.
class Painter {
public:
    using Rectangle = IPainterBackend::Rectangle;
    using Point = IPainterBackend::Point;

    // Throws the factory's refusals ("Invalid frame supplied", the backend's format texts).
    explicit Painter(IVideoFrame* frame);

    // Fill, clear, outline and blend mark the rectangle as given; the tracker clips it.
    void fill(unsigned int colour);
    void fillRect(const Rectangle& area, unsigned int colour);
    void clearRect(const Rectangle& area, unsigned char value);
    void drawRect(const Rectangle& area, unsigned int colour);
    void blendRect(const Rectangle& area, unsigned int colour, float alpha);
    // Copies mark the area's size at the destination.
    void copyRect(const Rectangle& area, const Point& destination);
    // A source of the target's layout and component bits is drawn, any other converted; the media
    // kind does not matter. Throws "Invalid source frame supplied" for a null source.
    void drawFrame(IVideoFrame* source, PaintOperation operation, const Rectangle& area, const Point& destination);
    // The cursor operations mark the cursor's rectangle at the target point.
    void drawFullColorImage(const SingleMaskImage& image, const Point& point);
    void drawMonochromeImage(IVideoFrame* backBuffer, const DoubleMaskImage& image, const Point& backBufferPosition,
                             const Point& target);
    void drawMaskedColorImage(IVideoFrame* backBuffer, const DoubleMaskImage& image, const Point& backBufferPosition,
                              const Point& target);
    bool isGPUOptimized(PaintCommand command) const;

private:
    void markDirty(int x, int y, int width, int height);
    void markDirty(const Rectangle& area);

    std::shared_ptr<IPainterBackend> m_backend;
    IVideoFrame* m_frame;
};
