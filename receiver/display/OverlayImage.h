#pragma once

#include "utilities/Rendering/Overlays/Overlay.h"

#include <QImage>
#include <QString>

namespace Receiver {

// Reads an overlay picture from a file as 32-bit ARGB (BGRA bytes in memory), whatever format the
// file holds; a file that cannot be read, or a picture larger than the limit in either axis,
// gives a null image.
QImage loadOverlayImage(const QString& path);

// A surface of the image's size, drawn at its own size centred in the view, holding the image's
// pixels. Throws Utilities::Exception from the surfaces.
Utilities::Rendering::IRenderResourcePtr createImageSurface(Utilities::Rendering::Overlay& overlay,
                                                            const QImage& image);

} // namespace Receiver
