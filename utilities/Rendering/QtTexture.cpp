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
    try {
        createTexture(surface, withPixelBuffer);
    } catch (const std::exception& e) {
        LOG_ERROR("Failed to generate Qt Texture" << e.what());
    }
}

QtTexture::~QtTexture()
{
    if (m_pbo) {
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
    if (pitch < std::size_t{m_width} * 4)
        throw Utilities::Exception(": row pitch " + std::to_string(pitch) + " is below 4 bytes a pixel");

    m_gl->glGenTextures(1, &m_textureId);
    m_gl->glBindTexture(GL_TEXTURE_2D, m_textureId);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows of padded frames lie pitch bytes apart; the driver skips the padding.
    const bool wholePixels = pitch % 4 == 0;
    std::vector<unsigned char> packed;
    const unsigned char* pixels = data.bits();
    if (wholePixels) {
        m_gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / 4));
    } else {
        packed.resize(std::size_t{m_width} * 4 * m_height);
        copyRows(packed.data(), std::size_t{m_width} * 4, pixels, pitch, std::size_t{m_width} * 4, m_height);
        pixels = packed.data();
    }
    m_gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    m_gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height), 0,
                       GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    m_gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    checkGLErrors(m_gl, "QtTexture::createTexture");
    if (withPixelBuffer) {
        m_gl->glFinish();
        createPBO(static_cast<int>(m_width * m_height * 4));
    }
}

void QtTexture::createPBO(int size)
{
    m_pboSize = size;
    m_gl->glGenBuffers(1, &m_pbo);
    m_gl->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, m_pbo);
    m_gl->glBufferData(GL_PIXEL_UNPACK_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
    m_gl->glFlush();
    m_gl->glFinish();
    m_mapped = static_cast<unsigned char*>(m_gl->glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, size, GL_MAP_WRITE_BIT));
    m_gl->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    checkGLErrors(m_gl, "QtTexture::createPBO");
}

void QtTexture::mapPBO()
{
    m_mapped =
        static_cast<unsigned char*>(m_gl->glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, m_pboSize, GL_MAP_WRITE_BIT));
}

void QtTexture::updatePBO(const IRenderResourcePtr& surface)
{
    if (!m_mapped || !surface)
        return;
    IVideoFramePtr frame = surface->getFrame();
    if (!frame)
        return;
    VideoFrameAccessor access(frame.get(), MapMode::Read, true);
    const FrameData& data = access.readable();
    if (!data.bits())
        return;
    // Never more than the buffer holds nor more than the frame has.
    const std::size_t rowBytes =
        std::min<std::size_t>({data.bytesPerLine(), std::size_t{m_width} * 4, std::size_t{frame->getWidth()} * 4});
    const std::size_t rows = std::min<std::size_t>(m_height, frame->getHeight());
    copyRows(m_mapped, std::size_t{m_width} * 4, data.bits(), data.bytesPerLine(), rowBytes, rows);
    m_pboFilled = true;
}

void QtTexture::transferPBOToTexture()
{
    // A repaint without a new hand-over would otherwise upload a buffer never written.
    if (!m_pbo || !m_textureId || !m_pboFilled)
        return;
    m_pboFilled = false;
    m_gl->glBindTexture(GL_TEXTURE_2D, m_textureId);
    m_gl->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, m_pbo);
    if (m_mapped)
        m_gl->glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
    m_mapped = nullptr;
    m_gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    m_gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height), 0,
                       GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    mapPBO();
    m_gl->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    checkGLErrors(m_gl, "QtTexture::transferPBOToTexture");
}

} // namespace Rendering
} // namespace Utilities
