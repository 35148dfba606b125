#pragma once

#include "IPainterBackend.h"

#include <memory>

// The painter backend for frames whose pixels can be mapped into memory: 8-bit BGRA or RGBA
// targets, 4 bytes a pixel, rows at the mapped bytes per line. Holds only the target frame, which
// must outlive it. Locking and failures as IPainterBackend.
class RawPainterBackend : public IPainterBackend {
public:
    // Throws "Invalid frame supplied", "Only supports 8-bit formats" or "Only supports BGRA and
    // RGBA formats" (texts alone).
    explicit RawPainterBackend(IVideoFrame* frame);

    void copyRect(const Rectangle& area, const Point& destination) override;
    void fillRect(const Rectangle& area, unsigned int colour) override;
    void clearRect(const Rectangle& area, unsigned char value) override;
    void drawRect(const Rectangle& area, unsigned int colour) override;
    // alpha x 255, truncated to its low 8 bits, weighs the colour against each pixel's bytes 0 to 2.
    void blendRect(const Rectangle& area, unsigned int colour, float alpha) override;
    // A source of 8-bit BGRA or RGBA; the source may be the target itself, and overlapping areas
    // then combine as if the source area had been read whole before the first write.
    void drawFrame(IVideoFrame* source, PaintOperation operation, const Rectangle& area,
                   const Point& destination) override;
    // NV12 into a BGRA target with a plain copy only: "This path is not supported" for another
    // operation, "Not supported" for another pair of layouts.
    void convertFrame(IVideoFrame* source, PaintOperation operation, const Rectangle& area,
                      const Point& destination) override;
    void drawFullColorImage(const SingleMaskImage& image, const Point& point) override;
    void drawMonochromeImage(IVideoFrame* backBuffer, const DoubleMaskImage& image, const Point& backBufferPosition,
                             const Point& target) override;
    void drawMaskedColorImage(IVideoFrame* backBuffer, const DoubleMaskImage& image, const Point& backBufferPosition,
                              const Point& target) override;
    bool isGPUOptimized(PaintCommand) const override { return false; }

    // The clipping rule of every copy from a source area to a destination point: moves the
    // corners in place and cuts width and height to both frames. True when nothing is left.
    bool clipCopy(int& srcX, int& srcY, int& dstX, int& dstY, int& width, int& height, int srcWidth, int srcHeight,
                  int dstWidth, int dstHeight) const;
    // The area of the back buffer as a frame of its own, made by the back buffer's device; empty
    // when the area has the back buffer's size, which is then read in place from its origin.
    std::shared_ptr<IVideoFrame> clipBackBuffer(IVideoFrame* backBuffer, const Rectangle& area) const;

private:
    IVideoFrame* m_frame;
};
