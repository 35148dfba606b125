#include "ConnectingOverlay.h"

#include "OverlayImage.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

namespace Receiver {

ConnectingOverlay::ConnectingOverlay(const QString& imagePath) : m_image(loadOverlayImage(imagePath)) {}

void ConnectingOverlay::initializeOverlay()
{
    if (m_image.isNull())
        return;
    try {
        auto surface = createImageSurface(*this, m_image);
        clearSurfaces();
        enqueueSurface(surface);
    } catch (const Utilities::Exception&) {
        LOG_INFO("Unable to create Connecting Image");
    }
}

} // namespace Receiver
