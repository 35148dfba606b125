#pragma once

#include "Surfaces/IRenderResource.h"

#include <QtGui/qopengl.h>

class QOpenGLExtraFunctions;

namespace Utilities {
namespace Rendering {

// One RGBA texture made from a surface, with a pixel-unpack buffer kept mapped for writing so
// that a producer thread can copy the next picture into it. Built, transferred and destroyed on
// the UI thread with the context current; updatePBO touches only the mapped memory and runs
// under the renderer's hand-over mutex.
class QtTexture {
public:
    // Uploads the surface in full. Failures are logged ("Failed to generate Qt Texture" and the
    // reason); the texture then holds what was made. A texture drawn once and dropped (an
    // overlay's) needs no pixel buffer.
    QtTexture(QOpenGLExtraFunctions* gl, const IRenderResourcePtr& surface, bool withPixelBuffer = true);
    ~QtTexture();
    QtTexture(const QtTexture&) = delete;
    QtTexture& operator=(const QtTexture&) = delete;

    GLuint getTextureId() const { return m_textureId; }
    SurfaceAttributes getAttributes() const { return m_attributes; }
    unsigned int width() const { return m_width; }
    unsigned int height() const { return m_height; }
    // Copies the surface's whole picture into the mapped buffer, row by row where its pitch is
    // not four bytes a pixel. Nothing when the buffer is not mapped.
    void updatePBO(const IRenderResourcePtr& surface);
    // Buffer to texture, then maps the buffer again; nothing when no picture was copied into the
    // buffer since the last transfer (the texture keeps the picture it has).
    void transferPBOToTexture();

private:
    void createTexture(const IRenderResourcePtr& surface, bool withPixelBuffer);
    void createPBO(int size);
    void mapPBO();

    QOpenGLExtraFunctions* m_gl;
    GLuint m_textureId = 0;
    GLuint m_pbo = 0;
    unsigned char* m_mapped = nullptr;
    int m_pboSize = 0;
    bool m_pboFilled = false;
    unsigned int m_width = 0;
    unsigned int m_height = 0;
    SurfaceAttributes m_attributes;
};

} // namespace Rendering
} // namespace Utilities
