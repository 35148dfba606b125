#pragma once

#include "VideoFrame.h"

#include <GL/gl.h>

#include <cstdint>
#include <memory>

class OpenGLHardwareDevice;
class OpenGLFunctions;

// A frame whose pixels live in an OpenGL texture (8-bit BGRA, the visible size), with a pixel
// buffer beside it through which the CPU reads and writes: mapping for reading copies the texture
// into that buffer first, unmapping after a write copies the buffer into the texture; the CPU only
// touches the mapped buffer. Every OpenGL step binds the device's context on the calling thread
// and releases it, also when it throws.
//
// Threads: locking as VideoFrame; OpenGL work on frames of one context runs on one thread at a
// time, which the callers see to.
class OpenGLVideoFrame : public VideoFrame {
public:
    // Throws "Invalid Component BitDepth, Only supports 8-bit.", "Invalid Pixel Layout, Only
    // supports BGRA.", "Invalid hardware device supplied", a refused stride, or an OpenGL error.
    // The data's pixels, read at its stride, fill the texture; without pixels the frame is zero.
    OpenGLVideoFrame(const FrameData& data, IHardwareDevicePtr device);
    // Unmaps the buffer first when the frame is still mapped; errors on the way are dropped.
    ~OpenGLVideoFrame() override;

    std::string name() const override { return "OpenGLVideoFrame"; }
    MediaId getMediaId() const override { return MediaId::OpenGLMedia; }
    MemoryType getMemoryType() const override { return MemoryType::GpuMemory; }
    bool isMapped() const override { return m_mapped; }

    GLuint getTexture() const { return m_texture; }
    // Creates an empty access buffer first when there is none.
    GLuint getAccessTexture();
    // A new access buffer laid out tightly, filled from the pixels or left undefined for null.
    void createAccessTexture(const unsigned char* pixels);
    // Sets every pixel to zero bytes, in the texture too.
    void clearTexture();
    // Access buffer into texture.
    void updateGPUTexture();
    // Texture into access buffer; an OpenGL error is thrown, so that no one reads stale pixels.
    void updateAccessTexture();

protected:
    // The stride of a mapping is the context's GL_UNPACK_ROW_LENGTH x 4, or width x 4 while it is
    // 0; the access buffer is laid out at that stride.
    void mapBits(MutableFrameData& data, MapMode mode) override;
    void unmapBits(MapMode mode) override;

private:
    OpenGLFunctions& functions() const;
    void createSurface(const unsigned char* tightPixels);
    // Lays the access buffer out for rows of rowLength pixels (0: the width), creating it when
    // missing; the content is undefined after a change of layout.
    void layOutAccessBuffer(GLint rowLength);
    std::uint32_t accessBytes(GLint rowLength) const;

    std::shared_ptr<const OpenGLHardwareDevice> m_device;
    GLuint m_texture = 0;
    GLuint m_accessBuffer = 0;
    bool m_mapped = false;
    // The row length the access buffer's content is laid out with; 0 is the width.
    GLint m_accessRowLength = 0;
};
