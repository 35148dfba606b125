/*
 * Holds an OpenGL texture together with a pixel-unpack buffer that stays mapped between uploads.
 * Pixels enter either in full, when the texture is constructed from a surface's frame, or by
 * rectangle: updatePBO copies them into the mapped memory, then transferPBOToTexture unmaps the
 * buffer, uploads from it and maps it again. The two steps are linked by m_mapped, which is null
 * while nothing can be written, and m_pboFilled, which is set by a copy and cleared by a transfer.
 * Methods that bind the texture or the buffer bind 0 again before returning, and allocate depends
 * on that.
 */
#include "QtTexture.h"

#include "GLErrors.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <QOpenGLExtraFunctions>

#include <algorithm>
#include <cstring>
#include <exception>

namespace Utilities {
namespace Rendering {

namespace {

// Copies min(rows) rows of at most rowBytes each between two pitches.
void copyRows(unsigned char* to, std::size_t toPitch, const unsigned char* from, std::size_t fromPitch,
              std::size_t rowBytes, std::size_t rows)
{
    // One block copy is right only when neither side has padding; otherwise rows are copied
    // singly, so padding is neither read nor overwritten.
    if (toPitch == fromPitch && rowBytes == toPitch) {
        std::memcpy(to, from, rowBytes * rows);
        return;
    }
    for (std::size_t row = 0; row < rows; ++row)
        std::memcpy(to + row * toPitch, from + row * fromPitch, rowBytes);
}

} // namespace

QtTexture::QtTexture(QOpenGLExtraFunctions* gl, const IRenderResourcePtr& surface, bool withPixelBuffer) : m_gl(gl)
{
    // A std::exception ends here and the constructor still completes, so an object can exist with
    // texture id 0 and no buffer. The destructor and transferPBOToTexture test the ids for that
    // reason.
    try {
        createTexture(surface, withPixelBuffer);
    } catch (const std::exception& e) {
        LOG_ERROR("Failed to generate Qt Texture" << e.what());
    }
}

QtTexture::~QtTexture()
{
    if (m_pbo) {
        // Unmapping acts on the bound buffer, so the buffer is bound first and released before it
        // is deleted.
        if (m_mapped) {
            m_gl->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, m_pbo);
            m_gl->glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
            m_gl->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        }
        m_gl->glDeleteBuffers(1, &m_pbo);
    }
    if (m_textureId)
        m_gl->glDeleteTextures(1, &m_textureId);
    checkGLErrors(m_gl, "QtTexture::~QtTexture");
}

void QtTexture::createTexture(const IRenderResourcePtr& surface, bool withPixelBuffer)
{
    if (!surface)
        throw Utilities::Exception(": no surface");
    // The size is taken before the frame is checked, so width() and height() report the surface's
    // size even when a later step throws.
    m_attributes = surface->getAttributes();
    m_width = m_attributes.width;
    m_height = m_attributes.height;
    IVideoFramePtr frame = surface->getFrame();
    if (!frame)
        throw Utilities::Exception(": the surface has no frame");
    VideoFrameAccessor access(frame.get(), MapMode::Read, true);
    const FrameData& data = access.readable();
    // The surface's attributes name the texture size; a frame smaller than that would be read
    // past its end.
    if (frame->getWidth() < m_width || frame->getHeight() < m_height || !data.bits())
        throw Utilities::Exception(": frame of " + std::to_string(frame->getWidth()) + "x" +
                                   std::to_string(frame->getHeight()) + " is smaller than the surface of " +
                                   std::to_string(m_width) + "x" + std::to_string(m_height));
    const std::size_t pitch = data.bytesPerLine();
    // Every row is read for width * 4 bytes; with a shorter pitch the last row would run past the
    // frame's end. A width of 100 needs a pitch of at least 400. Widening to size_t first keeps
    // the product from wrapping at 32 bits.
    if (pitch < std::size_t{m_width} * 4)
        throw Utilities::Exception(": row pitch " + std::to_string(pitch) + " is below 4 bytes a pixel");

    // Rows of padded frames lie pitch bytes apart; the driver skips the padding.
    const bool wholePixels = pitch % 4 == 0;
    // Declared outside the branch because pixels may point into it until allocate has handed the
    // data to the driver.
    std::vector<unsigned char> packed;
    const unsigned char* pixels = data.bits();
    // GL_UNPACK_ROW_LENGTH counts pixels, not bytes, so it can only describe a pitch divisible by
    // 4. For a width of 100, a pitch of 416 becomes a row length of 104, while a pitch of 402
    // cannot be expressed and the rows are repacked to 400 bytes each. The row length set here
    // stays in the context until allocate resets it.
    if (wholePixels) {
        m_gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / 4));
    } else {
        packed.resize(std::size_t{m_width} * 4 * m_height);
        copyRows(packed.data(), std::size_t{m_width} * 4, pixels, pitch, std::size_t{m_width} * 4, m_height);
        pixels = packed.data();
    }
    allocate(pixels);
    checkGLErrors(m_gl, "QtTexture::createTexture");
    if (withPixelBuffer) {
        m_gl->glFinish();
        createPBO(static_cast<int>(m_width * m_height * 4));
    }
}

// The null pointer makes allocate reserve storage without reading pixels. The sizes are set in the
// initializer list because allocate and the buffer size depend on them.
QtTexture::QtTexture(QOpenGLExtraFunctions* gl, const SurfaceAttributes& attributes)
    : m_gl(gl), m_width(attributes.width), m_height(attributes.height), m_attributes(attributes)
{
    allocate(nullptr);
    checkGLErrors(m_gl, "QtTexture::QtTexture");
    createPBO(static_cast<int>(std::size_t{m_width} * m_height * 4));
}

void QtTexture::setDrawingAttributes(const SurfaceAttributes& attributes)
{
    // The size is put back after the whole-struct copy, since the buffer's row pitch and the
    // upload's row length come from m_width. A 1920x1080 texture given 800x600 attributes still
    // reports 1920x1080.
    m_attributes = attributes;
    m_attributes.width = m_width;
    m_attributes.height = m_height;
}

// Makes the texture from pixels laid out as the current unpack state says (none: undefined).
void QtTexture::allocate(const unsigned char* pixels)
{
    // Needs no buffer bound to GL_PIXEL_UNPACK_BUFFER: with one bound, OpenGL would take the
    // pointer as an offset into that buffer.
    m_gl->glGenTextures(1, &m_textureId);
    m_gl->glBindTexture(GL_TEXTURE_2D, m_textureId);
    // The default minifying filter expects mipmaps; only level 0 is supplied here, so without this
    // setting the texture would be incomplete and would not sample properly.
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    m_gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height), 0,
                       GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    // Restores the default that createTexture may have changed, so later uploads in this context
    // do not inherit this frame's pitch.
    m_gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
}

void QtTexture::createPBO(int size)
{
    m_pboSize = size;
    m_gl->glGenBuffers(1, &m_pbo);
    m_gl->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, m_pbo);
    m_gl->glBufferData(GL_PIXEL_UNPACK_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
    m_gl->glFlush();
    m_gl->glFinish();
    // The mapping belongs to the buffer object, not to the binding, so the pointer remains valid
    // after the buffer is unbound below. If mapping fails the pointer is null and updatePBO copies
    // nothing.
    m_mapped = static_cast<unsigned char*>(m_gl->glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, size, GL_MAP_WRITE_BIT));
    m_gl->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    checkGLErrors(m_gl, "QtTexture::createPBO");
}

// The caller must have the buffer bound and unmapped. Mapping for writing without an invalidate
// flag keeps the existing bytes, which lets later paints rewrite only the changed rectangles.
void QtTexture::mapPBO()
{
    m_mapped =
        static_cast<unsigned char*>(m_gl->glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, m_pboSize, GL_MAP_WRITE_BIT));
}

void QtTexture::updatePBO(const unsigned char* pixels, std::size_t pitch, const std::vector<Rectangle>& areas)
{
    if (!m_mapped || !pixels)
        return;
    // The buffer's rows are tightly packed while the source rows lie pitch bytes apart, so the two
    // row offsets are computed separately. With a texture width of 100, an area at left 10, top 2
    // and 20 pixels wide starts at byte 2 * 400 + 40 = 840 and copies 80 bytes a row. The bottom
    // row is exclusive.
    const std::size_t bufferPitch = std::size_t{m_width} * 4;
    for (const Rectangle& area : areas) {
        const std::size_t offset = static_cast<std::size_t>(area.left) * 4;
        const std::size_t rowBytes = static_cast<std::size_t>(area.width()) * 4;
        for (int row = area.top; row < area.bottom; ++row)
            std::memcpy(m_mapped + static_cast<std::size_t>(row) * bufferPitch + offset,
                        pixels + static_cast<std::size_t>(row) * pitch + offset, rowBytes);
    }
    // Reached for an empty area list too; the next transfer then uploads nothing but still unmaps
    // and remaps the buffer.
    m_pboFilled = true;
}

void QtTexture::transferPBOToTexture(const std::vector<Rectangle>& areas)
{
    // A repaint without a new hand-over would otherwise upload a buffer never written.
    if (!m_pbo || !m_textureId || !m_pboFilled)
        return;
    m_pboFilled = false;
    m_gl->glBindTexture(GL_TEXTURE_2D, m_textureId);
    m_gl->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, m_pbo);
    // OpenGL rejects an upload from a buffer that is mapped in this way, so the mapping ends
    // first. The old pointer is invalid from then on and must not be kept.
    if (m_mapped)
        m_gl->glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
    m_mapped = nullptr;
    // The buffer holds the whole picture: each rectangle is read from its own place in it.
    m_gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    m_gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(m_width));
    // The null pointer in the upload means offset 0 in the bound buffer; the skip values move the
    // read position to the area. With a width of 100, left 10 and top 2 skip 2 rows and 10 pixels,
    // the same byte 840 that updatePBO wrote to.
    for (const Rectangle& area : areas) {
        m_gl->glPixelStorei(GL_UNPACK_SKIP_PIXELS, area.left);
        m_gl->glPixelStorei(GL_UNPACK_SKIP_ROWS, area.top);
        m_gl->glTexSubImage2D(GL_TEXTURE_2D, 0, area.left, area.top, area.width(), area.height(), GL_BGRA,
                              GL_UNSIGNED_BYTE, nullptr);
    }
    m_gl->glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    m_gl->glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    m_gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Must come before the buffer is unbound, because mapPBO maps whatever is bound to the target.
    mapPBO();
    m_gl->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    checkGLErrors(m_gl, "QtTexture::transferPBOToTexture");
}

} // namespace Rendering
} // namespace Utilities
