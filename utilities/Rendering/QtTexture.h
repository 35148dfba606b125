#pragma once

#include "Surfaces/IRenderResource.h"
#include "utilities/Geometry/Geometry.h"

#include <QtGui/qopengl.h>

#include <cstddef>
#include <vector>

class QOpenGLExtraFunctions;

namespace Utilities {
namespace Rendering {

// One RGBA texture, with a pixel-unpack buffer kept mapped for writing between uploads. The
// buffer keeps the whole picture: each paint writes only the rectangles that changed into it and
// uploads only those. Built, filled, transferred and destroyed on the UI thread with the context
// current.
class QtTexture {
public:
    using Rectangle = Utilities::Geometry::Rectangle;

    // Uploads the surface in full. Failures are logged ("Failed to generate Qt Texture" and the
    // reason); the texture then holds what was made. A texture drawn once and dropped (an
    // overlay's) needs no pixel buffer.
    QtTexture(QOpenGLExtraFunctions* gl, const IRenderResourcePtr& surface, bool withPixelBuffer = true);
    // A texture of the attributes' size with undefined pixels and a mapped pixel buffer, to be
    // filled through updatePBO and transferPBOToTexture. Failures are logged as above.
    QtTexture(QOpenGLExtraFunctions* gl, const SurfaceAttributes& attributes);
    ~QtTexture();
    QtTexture(const QtTexture&) = delete;
    QtTexture& operator=(const QtTexture&) = delete;

    GLuint getTextureId() const { return m_textureId; }
    SurfaceAttributes getAttributes() const { return m_attributes; }
    // Takes the drawing attributes (blending, scaling, placement); the size stays the texture's.
    void setDrawingAttributes(const SurfaceAttributes& attributes);
    unsigned int width() const { return m_width; }
    unsigned int height() const { return m_height; }
    // Copies the rectangles of a picture of the texture's size, rows pitch bytes apart, into the
    // mapped buffer at the same places. The rectangles lie within the texture. Nothing when the
    // buffer is not mapped.
    void updatePBO(const unsigned char* pixels, std::size_t pitch, const std::vector<Rectangle>& areas);
    // Uploads the rectangles from the buffer to the same places of the texture, then maps the
    // buffer again (its other pixels stay); nothing when nothing was copied into the buffer since
    // the last transfer (the texture keeps the picture it has).
    void transferPBOToTexture(const std::vector<Rectangle>& areas);

private:
    void createTexture(const IRenderResourcePtr& surface, bool withPixelBuffer);
    void allocate(const unsigned char* pixels);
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
