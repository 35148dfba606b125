#pragma once

#include "IRenderResource.h"
#include "SurfaceCreateParams.h"

#include <mutex>

class Painter;

namespace Utilities {
namespace Rendering {

// A surface over one video frame, drawn into through the frame layer's painter. Every operation
// holds the surface's recursive mutex, so the compositor thread, the legacy image threads and the
// UI thread may share one surface; getFrame hands out the frame itself, whose pixels the holder
// reads under the frame's own lock (VideoFrameAccessor). Failures throw Utilities::Exception.
class VideoFrameResource : public IRenderResource {
public:
    // No frame yet: the first setAttributes makes one. Throws "Incorrect video parameters
    // supplied" unless the parameters are VideoFrameResourceCreationParams.
    explicit VideoFrameResource(std::shared_ptr<SurfaceCreateParams> params);
    // Wraps an existing frame (its change tracker stays); std::out_of_range for a media kind
    // without a surface type, "No valid frame created" for a null frame.
    explicit VideoFrameResource(IVideoFramePtr frame);
    ~VideoFrameResource() override;

    void fill(const Color& color) override;
    void copyRect(int dstX, int dstY, unsigned int width, unsigned int height, int srcX, int srcY) override;
    SurfaceAttributes getAttributes() override;
    void setAttributes(const SurfaceAttributes& attributes) override;
    void notifyOfUpdate(int x, int y, unsigned int width, unsigned int height) override;
    void update(int x, int y, unsigned int width, unsigned int height, const RawBitmapData& data, BLEND_OP op) override;
    void fillRect(const ColorRect& rect) override;
    void drawRect(const ColorRect& rect) override;
    void copyFromSurface(int x, int y, unsigned int width, unsigned int height,
                         const std::shared_ptr<IRenderResource>& other) override;
    unsigned char* getBits() override;
    unsigned int getBytesPerLine() override;
    unsigned int getPixelStride() override;
    std::shared_ptr<Utilities::Bitmap> getAsBitmap(int x, int y, unsigned int width, unsigned int height) override;
    IVideoFramePtr getFrame() override;
    std::shared_ptr<IRenderResource> copy() override;
    void updateGPUSurface() override;
    void unmap() override;

    // No frame, or one of another size than the attributes.
    bool recreateNeeded() const;

private:
    void createFrame();
    void initializeFrameResources();
    void copyFrame(const IVideoFramePtr& source);
    // Throws "No valid frame created" without a frame.
    void requireFrame() const;
    bool drawable() const;

    mutable std::recursive_mutex m_mutex;
    SurfaceAttributes m_attributes;
    IVideoFramePtr m_frame;
    std::shared_ptr<Painter> m_painter;
    MediaId m_mediaId = MediaId::RawMedia;
    IHardwareDevicePtr m_device;
};

} // namespace Rendering
} // namespace Utilities
