#include "SetupModeOverlay.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

namespace Receiver {

using namespace Utilities::Rendering;

void SetupModeOverlay::initializeOverlay()
{
    generateTexture();
}

void SetupModeOverlay::generateTexture()
{
    clearSurfaces();
    try {
        IRenderResourcePtr surface = createSurface();
        SurfaceAttributes attributes = surface->getAttributes();
        attributes.blended = 1;
        attributes.scaling = FillView;
        surface->setAttributes(attributes);
        surface->fill(Color{static_cast<int>(m_red), static_cast<int>(m_green), static_cast<int>(m_blue),
                            static_cast<int>(m_alpha * 255.0f)});
        enqueueSurface(surface);
    } catch (const Utilities::Exception& e) {
        LOG_ERROR("Unable to create the setup mode highlight: " << e.what());
    }
}

void SetupModeOverlay::setColor(float alpha, unsigned int red, unsigned int green, unsigned int blue)
{
    m_alpha = alpha;
    m_red = red;
    m_green = green;
    m_blue = blue;
    if (!getSurfaces().empty())
        generateTexture();
}

} // namespace Receiver
