/*
 * Keeps a texture and one pixel buffer in step. After construction, mapBits lays the buffer out,
 * downloads the texture for a reading mode and hands out the pointer; unmapBits takes the pointer
 * back and uploads for a writing mode. Both copies take their row length from m_accessRowLength,
 * so it must match the buffer's layout at each step. Methods that bind the context call others
 * that bind it again, so the code relies on an inner release leaving the outer binding in force.
 */
#include "OpenGLVideoFrame.h"

#include "OpenGLHardwareDevice.h"
#include "VideoFrameAccessor.h"

#include "utilities/Exception.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Binds the context for one OpenGL step and releases it when the step ends, also by an exception.
class ContextBinding {
public:
    // If bindContext throws, the object was never constructed and its destructor does not run, so
    // a failed bind is not followed by a release.
    explicit ContextBinding(OpenGLFunctions& functions) : m_functions(functions) { m_functions.bindContext(); }
    ~ContextBinding() { m_functions.releaseContext(); }
    ContextBinding(const ContextBinding&) = delete;
    ContextBinding& operator=(const ContextBinding&) = delete;

private:
    OpenGLFunctions& m_functions;
};

// Buffer sizes are passed on as GLsizei; a larger count would not survive the cast.
constexpr std::uint64_t kMaxBufferBytes = std::numeric_limits<GLsizei>::max();

// ReadWrite belongs to the reading and the writing set alike, so such a mapping downloads before
// the CPU sees the pixels and uploads after.
bool isReadMode(MapMode mode)
{
    return (MapMode::Read | MapMode::ReadWrite).contains(mode);
}

bool isWriteMode(MapMode mode)
{
    return (MapMode::Write | MapMode::ReadWrite).contains(mode);
}

// The data's rows without gaps: the data's own pixels when they are tight already, else a copy
// row by row at the data's stride.
const unsigned char* tightRows(const FrameData& data, std::vector<unsigned char>& packed)
{
    if (data.bits() == nullptr)
        return nullptr;
    // Widened before multiplying, so a large width cannot wrap in 32 bits.
    const std::uint64_t row = std::uint64_t{data.width()} * 4;
    const std::uint64_t stride = data.bytesPerLine();
    // A stride of 0 counts as tight.
    if (stride == 0 || stride == row)
        return data.bits();
    if (stride < row) {
        throw Utilities::Exception("OpenGLVideoFrame::OpenGLVideoFrame - bytes per line " + std::to_string(stride) +
                                   " is less than width x 4 = " + std::to_string(row));
    }
    // With width 3, height 2 and stride 16, a row is 12 bytes: packed gets 24 bytes, and row 1
    // moves from offset 16 to offset 12. The returned pointer then points into packed, so the
    // caller must keep that vector alive and unchanged while it uses the pixels.
    packed.resize(row * data.height());
    for (std::uint64_t r = 0; r < data.height(); ++r)
        std::memcpy(packed.data() + r * row, data.bits() + r * stride, row);
    return packed.data();
}

} // namespace

OpenGLVideoFrame::OpenGLVideoFrame(const FrameData& data, IHardwareDevicePtr device)
    : VideoFrame(data, MediaId::OpenGLMedia, device)
{
    if (data.componentBits() != ComponentBits::Bits_8)
        throw Utilities::Exception("Invalid Component BitDepth, Only supports 8-bit.");
    if (data.pixelLayout() != PixelLayout::BGRA)
        throw Utilities::Exception("Invalid Pixel Layout, Only supports BGRA.");
    m_device = std::dynamic_pointer_cast<const OpenGLHardwareDevice>(device);
    if (!m_device)
        throw Utilities::Exception("Invalid hardware device supplied");
    // Called for its check alone: a frame too large for the buffer is refused before any OpenGL
    // object exists.
    accessBytes(0);

    std::vector<unsigned char> packed;
    const unsigned char* pixels = tightRows(data, packed);
    // Declared outside the try, so the context is still bound when the catch block deletes the
    // objects.
    ContextBinding binding(functions());
    try {
        // The texture must exist before clearTexture, which uploads into it. With null pixels this
        // step only allocates storage with undefined content, and clearTexture supplies the zeros.
        createSurface(pixels);
        if (pixels != nullptr)
            createAccessTexture(pixels);
        else
            clearTexture();
    } catch (...) {
        // The destructor does not run for a frame that was never made, so its objects go here.
        try {
            if (m_texture != 0)
                functions().deleteTextures(1, &m_texture);
            if (m_accessBuffer != 0)
                functions().deleteBuffers(1, &m_accessBuffer);
        } catch (...) {
            // The first failure is the one the caller needs.
        }
        throw;
    }
}

OpenGLVideoFrame::~OpenGLVideoFrame()
{
    // An exception leaving a destructor ends the program, so binding the context is inside the try
    // as well.
    try {
        OpenGLFunctions& f = functions();
        ContextBinding binding(f);
        // Deleting a buffer that is still mapped would leave the mapping to the driver's mercy.
        if (m_mapped) {
            // Unmapping acts on whichever buffer is bound to the target, so the frame's own buffer
            // has to be bound first.
            f.bindBuffer(GL_PIXEL_UNPACK_BUFFER, m_accessBuffer);
            f.unmapBuffer(GL_PIXEL_UNPACK_BUFFER);
            f.bindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
            m_mapped = false;
        }
        f.deleteTextures(1, &m_texture);
        if (m_accessBuffer != 0)
            f.deleteBuffers(1, &m_accessBuffer);
    } catch (...) {
        // Nothing can be done about a failed clean-up in a destructor.
    }
}

OpenGLFunctions& OpenGLVideoFrame::functions() const
{
    return *m_device->getFunctions();
}

std::uint32_t OpenGLVideoFrame::accessBytes(GLint rowLength) const
{
    const std::uint64_t pixelsPerRow = rowLength > 0 ? static_cast<std::uint64_t>(rowLength) : getWidth();
    // The taller of the visible height and the buffer height counts.
    const std::uint64_t rows = std::max(getHeight(), getBufferSize().height);
    // Computed in 64 bits so that the limit test sees the true size. At 4 bytes per pixel, 1920 x
    // 1080 needs 8,294,400 bytes and passes; 32768 x 16384 needs 2,147,483,648, one more than the
    // limit, and throws.
    const std::uint64_t bytes = pixelsPerRow * static_cast<std::uint64_t>(getFrameInfo().getBytesPerPixel()) * rows;
    if (bytes > kMaxBufferBytes) {
        throw Utilities::Exception("OpenGLVideoFrame - pixel buffer of " + std::to_string(bytes) +
                                   " bytes exceeds the limit of " + std::to_string(kMaxBufferBytes));
    }
    return static_cast<std::uint32_t>(bytes);
}

void OpenGLVideoFrame::createSurface(const unsigned char* tightPixels)
{
    OpenGLFunctions& f = functions();
    ContextBinding binding(f);
    f.genTextures(1, &m_texture);
    f.bindTexture(GL_TEXTURE_2D, m_texture);
    // The default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and could not be sampled.
    f.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    f.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    f.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The rows come tight; a row length another user left in the context would misread them.
    f.pixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    f.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(getWidth()), static_cast<GLsizei>(getHeight()), 0,
                 GL_BGRA, GL_UNSIGNED_BYTE, tightPixels);
    f.pixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    f.bindTexture(GL_TEXTURE_2D, 0);
}

GLuint OpenGLVideoFrame::getAccessTexture()
{
    if (m_accessBuffer == 0)
        createAccessTexture(nullptr);
    return m_accessBuffer;
}

void OpenGLVideoFrame::createAccessTexture(const unsigned char* pixels)
{
    OpenGLFunctions& f = functions();
    ContextBinding binding(f);
    // Sized before the old buffer is deleted, so a refused size leaves the frame's buffer as it
    // was.
    const GLsizei size = static_cast<GLsizei>(accessBytes(0));
    if (m_accessBuffer != 0) {
        f.deleteBuffers(1, &m_accessBuffer);
        // Zeroed at once: if creating the new buffer throws, the destructor must not delete the
        // old name again.
        m_accessBuffer = 0;
    }
    f.genBuffer(1, &m_accessBuffer);
    m_accessRowLength = 0;
    f.bindBuffer(GL_PIXEL_UNPACK_BUFFER, m_accessBuffer);
    // OpenGL copies the pixels before this call returns, so the caller may free them afterwards.
    f.bufferData(GL_PIXEL_UNPACK_BUFFER, size, pixels, GL_DYNAMIC_DRAW);
    f.bindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    f.flush();
    f.finish();
}

// Does not bind the context for its own calls, so the caller must hold a binding, as mapBits does.
// A freshly created buffer has row length 0 and is laid out again only when the caller asks for
// another value.
void OpenGLVideoFrame::layOutAccessBuffer(GLint rowLength)
{
    if (m_accessBuffer == 0)
        createAccessTexture(nullptr);
    if (rowLength == m_accessRowLength)
        return;
    OpenGLFunctions& f = functions();
    const GLsizei size = static_cast<GLsizei>(accessBytes(rowLength));
    f.bindBuffer(GL_PIXEL_UNPACK_BUFFER, m_accessBuffer);
    f.bufferData(GL_PIXEL_UNPACK_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
    f.bindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    m_accessRowLength = rowLength;
}

void OpenGLVideoFrame::clearTexture()
{
    {
        // The inner block ends the accessor before the upload below, because OpenGL refuses to
        // fill a texture from a buffer that is still mapped.
        VideoFrameAccessor accessor(this, MapMode::Write, true);
        FrameData& data = accessor.writable();
        // Clears whole strides, including padding beyond the visible width.
        std::memset(data.bits(), 0, data.bytesPerLine() * getHeight());
    }
    updateGPUTexture();
}

void OpenGLVideoFrame::updateGPUTexture()
{
    OpenGLFunctions& f = functions();
    ContextBinding binding(f);
    // Called for its effect: it makes sure that m_accessBuffer names a buffer.
    getAccessTexture();
    f.bindTexture(GL_TEXTURE_2D, m_texture);
    f.bindBuffer(GL_PIXEL_UNPACK_BUFFER, m_accessBuffer);
    // The buffer's rows are read at the layout they were written in, whatever the context holds.
    const GLint contextRowLength = f.getIntegerv(GL_UNPACK_ROW_LENGTH);
    f.pixelStorei(GL_UNPACK_ROW_LENGTH, m_accessRowLength);
    // With a buffer bound to the unpack target, the null pointer means offset 0 in that buffer.
    // Without the binding, the same call would allocate undefined storage and lose the picture.
    f.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(getWidth()), static_cast<GLsizei>(getHeight()), 0,
                 GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    // Put back because mapBits derives the stride of the next mapping from this setting.
    f.pixelStorei(GL_UNPACK_ROW_LENGTH, contextRowLength);
    f.bindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    f.bindTexture(GL_TEXTURE_2D, 0);
    f.finish();
}

void OpenGLVideoFrame::updateAccessTexture()
{
    OpenGLFunctions& f = functions();
    ContextBinding binding(f);
    f.finish();
    getAccessTexture();
    // The same buffer serves both directions: bound to the pack target it receives pixels, bound
    // to the unpack target it supplies them.
    f.bindBuffer(GL_PIXEL_PACK_BUFFER, m_accessBuffer);
    f.bindTexture(GL_TEXTURE_2D, m_texture);
    const GLint contextRowLength = f.getIntegerv(GL_PACK_ROW_LENGTH);
    // Rows must land at the stride that mapBits reports to the reader.
    f.pixelStorei(GL_PACK_ROW_LENGTH, m_accessRowLength);
    f.getTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    f.pixelStorei(GL_PACK_ROW_LENGTH, contextRowLength);
    f.bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    f.bindTexture(GL_TEXTURE_2D, 0);
    f.finish();
}

void OpenGLVideoFrame::mapBits(MutableFrameData& data, MapMode mode)
{
    OpenGLFunctions& f = functions();
    ContextBinding binding(f);
    // The setting belongs to the context, so it can be read only while the context is bound.
    const GLint rowLength = f.getIntegerv(GL_UNPACK_ROW_LENGTH);
    // A width of 1920 accepts 0 (stride 7680) and 2048 (stride 8192); 1000 throws, since rows
    // would overlap.
    if (rowLength < 0 || (rowLength > 0 && static_cast<unsigned int>(rowLength) < getWidth())) {
        throw Utilities::Exception("OpenGLVideoFrame::mapBits - GL_UNPACK_ROW_LENGTH " + std::to_string(rowLength) +
                                   " is less than the width " + std::to_string(getWidth()));
    }
    // Laying out comes before the download, because a change of layout discards the buffer's
    // content. A mode that only writes skips the download, so pixels the caller leaves untouched
    // go to the texture as the buffer held them.
    layOutAccessBuffer(rowLength);
    if (isReadMode(mode))
        updateAccessTexture();

    f.bindBuffer(GL_PIXEL_UNPACK_BUFFER, m_accessBuffer);
    unsigned char* pixels = f.mapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_READ_WRITE);
    // Unbinding does not end the mapping; the pointer stays valid until the buffer is unmapped.
    f.bindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    if (pixels == nullptr)
        throw Utilities::Exception("OpenGLVideoFrame::mapBits - the pixel buffer could not be mapped");
    const unsigned long pixelsPerRow = rowLength > 0 ? static_cast<unsigned long>(rowLength) : getWidth();
    data.fillOutFrameInfo(pixels, static_cast<unsigned long>(data.getBytesPerPixel()) * pixelsPerRow);
    m_mapped = true;
}

void OpenGLVideoFrame::unmapBits(MapMode mode)
{
    OpenGLFunctions& f = functions();
    ContextBinding binding(f);
    // Unmapping comes before the upload, which OpenGL rejects for a mapped buffer.
    f.bindBuffer(GL_PIXEL_UNPACK_BUFFER, getAccessTexture());
    f.unmapBuffer(GL_PIXEL_UNPACK_BUFFER);
    f.bindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    // The buffer is no longer mapped, whatever the upload does: a second unmapping would fail.
    m_mapped = false;
    if (isWriteMode(mode))
        updateGPUTexture();
}
