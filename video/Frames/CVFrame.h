#pragma once

#include "VideoFrame.h"

#include "platform/CoreVideo/PixelBuffer.h"
#include "platform/VideoToolbox/PixelTransferSession.h"

// A frame held in a pixel buffer (8-bit BGRA), shareable with the GPU side, which can take over
// the picture of another pixel buffer (a hardware decoder's output) through a pixel transfer.
// Mapping locks the buffer's base address, read-only for MapMode::Read; the stride seen is the
// buffer's padded bytes per row. Locking as VideoFrame: callers hold the frame's lock across
// map, pixel access and unmap and across convertFromBaseType.
class CVFrame : public VideoFrame {
public:
    // A zeroed buffer of the buffer size (padding included), then the data's first plane copied
    // in. Throws "Invalid hardware device type" for a device that is not a CVHardwareDevice, the
    // device's getFormat refusals, and "Failed to create the pixel buffer" (with the method name).
    CVFrame(const FrameData& data, IHardwareDevicePtr device);
    // Unmaps first when still mapped; never throws.
    ~CVFrame() override;

    std::string name() const override { return "CVFrame"; }
    MediaId getMediaId() const override { return MediaId::CVMedia; }
    MemoryType getMemoryType() const override { return MemoryType::GpuMemory; }
    bool isMapped() const override { return m_mapped; }

    // Copies the source buffer's picture into this frame's, converted and scaled to it. False
    // when the frame has no transfer session or the transfer fails (the pixels are then as the
    // transfer left them). The caller keeps the source alive for the call.
    bool convertFromBaseType(const Platform::CoreVideo::PixelBufferRef& source);
    // The frame's pixel buffer, for handing it to the GPU side; locked only through map.
    const Platform::CoreVideo::PixelBufferRef& pixelBuffer() const { return m_pixelBuffer; }

protected:
    void mapBits(MutableFrameData& data, MapMode mode) override;
    void unmapBits(MapMode mode) override;

private:
    Platform::CoreVideo::PixelBufferRef m_pixelBuffer;
    Platform::VideoToolbox::PixelTransferSessionRef m_transferSession;
    bool m_mapped = false;
};
