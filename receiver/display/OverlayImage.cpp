#include "OverlayImage.h"

#include "utilities/Log/LogStream.h"

#include <QImageReader>

namespace Receiver {

using namespace Utilities::Rendering;

namespace {
// A picture drawn at its own size over the view; anything past a 4K screen is not an overlay.
constexpr int kMaxImageSide = 4096;
} // namespace

QImage loadOverlayImage(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.width() > kMaxImageSide || size.height() > kMaxImageSide) {
        LOG_WARN("Overlay image " << path.toStdString() << ": size " << size.width() << "x" << size.height()
                                  << " exceeds the limit of " << kMaxImageSide << " pixels a side");
        return QImage();
    }
    const QImage image = reader.read();
    if (image.isNull())
        return image;
    return image.convertToFormat(QImage::Format_ARGB32);
}

IRenderResourcePtr createImageSurface(Overlay& overlay, const QImage& image)
{
    IRenderResourcePtr surface = overlay.createSurface();
    SurfaceAttributes attributes = surface->getAttributes();
    attributes.width = static_cast<unsigned int>(image.width());
    attributes.height = static_cast<unsigned int>(image.height());
    attributes.blended = 0;
    attributes.scaling = NativeSize;
    attributes.placement = CenterInView;
    surface->setAttributes(attributes);
    // Callers hand in images already converted to ARGB32; rows are a whole number of pixels apart.
    const RawBitmapData data{image.width(), image.height(), 32, image.bytesPerLine() / 4, image.constBits()};
    surface->update(0, 0, attributes.width, attributes.height, data, COPY);
    return surface;
}

} // namespace Receiver
